// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StartOptions.h"

#include "psu/Version.h"
#include "remote/ListenAddress.h"

#include <optional>

namespace {

// Turns the argument list into a CommandLine in two passes. The first looks for an information
// option anywhere on the line and answers it at once; the second collects the run options and
// stops at the first bad value. Nothing is printed or opened here: the outcome and its text go
// back to the caller, which acts on them.
constexpr int kPortNames = 25; // the names the port dialog offers

// COM1 .. COM25 is spelled out here and in the --port refusal, not built from kPortNames, so a
// change to that constant needs both texts changed too.
const char kHelp[] =
    "usage: psupanel [--version] [--help] [--port COMn] [--model 1|2|3] [--link]\n"
    "                [--listen [ADDRESS:]PORT]\n"
    "Control panel for a dual-channel programmable bench supply on a serial line (9600 8N1).\n"
    "The port dialog's names COM1 .. COM25 open a device: COMn is the symbolic link\n"
    "$XDG_CONFIG_HOME/psupanel/ports/COMn (default ~/.config/psupanel/ports/COMn) when it\n"
    "exists, for example to a /dev/serial/by-id/ entry; otherwise the n-th serial device\n"
    "present, counting /dev/ttyACM*, then /dev/ttyUSB*, then /dev/ttyS*. Opening a device\n"
    "needs membership of the dialout group.\n"
    "\n"
    "  --port COMn      once started, open COMn (1..25) as the port dialog's OK does\n"
    "  --model 1|2|3    select the model as its item under Interface, Series does\n"
    "  --link           once --port has opened the port, link as the link button does,\n"
    "                   answering \"Do you Reset?\" with yes\n"
    "  --listen [ADDRESS:]PORT\n"
    "                   listen for remote clients on PORT (1..65535) at ADDRESS, by default\n"
    "                   127.0.0.1; an IPv6 address goes in brackets: [::1]:5025\n"
    "  --version        print the version and exit\n"
    "  --help, -h       print this text and exit\n"
    "\n"
    "Without a display, for an unattended run, let Qt draw offscreen:\n"
    "  QT_QPA_PLATFORM=offscreen psupanel --port COM1 --link --listen 5025\n";

// Starts from a fresh CommandLine, so run options read before the bad value are dropped. The text
// carries no newline; main adds it.
CommandLine Refusal(const std::string &text)
{
    CommandLine line;
    line.outcome = CommandLine::Outcome::Refuse;
    line.text = "psupanel: " + text;
    return line;
}

// "COM1" .. "COM25" exactly as the dialog lists them.
bool IsPortName(const std::string &text)
{
    // The length is tested first, so text[3] exists when it is read. Refusing a leading zero
    // leaves one spelling for each port: "COM3" passes, "COM03" does not.
    if (text.size() < 4 || text.size() > 5 || text.compare(0, 3, "COM") != 0 || text[3] == '0')
        return false;
    int n = 0;
    for (size_t i = 3; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        // "COM25" gives 2, then 2 * 10 + 5 = 25. With two digits at most, n cannot overflow.
        n = n * 10 + (text[i] - '0');
    }
    return n >= 1 && n <= kPortNames;
}

std::string Quoted(const std::string &text)
{
    return "\"" + text + "\"";
}

} // namespace

CommandLine ReadCommandLine(const std::vector<std::string> &arguments)
{
    // The information options answer whatever else the line holds, as they always have.
    for (const std::string &argument : arguments) {
        CommandLine line;
        line.outcome = CommandLine::Outcome::Answer;
        // An information option also answers where a value would stand: "--port --help" prints the
        // help.
        if (argument == "--version") {
            line.text = std::string("psupanel ") + PSU_VERSION + "\n";
            return line;
        }
        if (argument == "--help" || argument == "-h") {
            line.text = kHelp;
            return line;
        }
    }

    CommandLine line;
    StartOptions &options = line.options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        // Without an '=' find returns npos and substr takes the whole argument, so "--port=COM3"
        // and "--port" both give the name "--port".
        const size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        if (name != "--port" && name != "--model" && name != "--link" && name != "--listen")
            continue; // Qt's own, or for Qt to ignore
        if (name == "--link") {
            if (equals != std::string::npos)
                return Refusal("--link takes no value");
            options.link = true;
            continue;
        }
        // Stays unset only when the option ends the line without an '='. "--port=" holds an empty
        // value, and "--port --link" takes "--link" as the port name; both are refused with the
        // value quoted.
        std::optional<std::string> value;
        if (equals != std::string::npos)
            value = argument.substr(equals + 1);
        else if (i + 1 < arguments.size())
            value = arguments[++i];
        if (name == "--port") {
            if (!value || !IsPortName(*value))
                return Refusal("--port takes a port name COM1 to COM25" +
                               (value ? ", not " + Quoted(*value) : std::string()));
            options.port = QString::fromStdString(*value);
        } else if (name == "--model") {
            if (!value || (*value != "1" && *value != "2" && *value != "3"))
                return Refusal("--model takes 1, 2 or 3" +
                               (value ? ", not " + Quoted(*value) : std::string()));
            // The test above leaves a single character '1' to '3', so the difference is 1 to 3 and
            // 0 keeps meaning that no model was given.
            options.model = (*value)[0] - '0';
        } else {
            if (!value ||
                !remote::ParseListenAddress(*value, options.listenAddress, options.listenPort))
                return Refusal("--listen takes [ADDRESS:]PORT with a port from 1 to 65535" +
                               (value ? ", not " + Quoted(*value) : std::string()));
            options.listen = true;
        }
    }
    // Checked after the loop, so --link may stand before or after --port.
    if (options.link && options.port.isEmpty())
        return Refusal("--link links the port --port opens: give --port too");
    return line;
}
