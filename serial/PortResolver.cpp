// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/PortResolver.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace serial {

namespace fs = std::filesystem;

namespace {

// Device families in the order COMn counts them.
const char *const Families[] = {"ttyACM", "ttyUSB", "ttyS"};

// n of "COMn" (any case, no leading zero), or 0 when the name has another form.
unsigned ParseCommNumber(const std::string &name)
{
    if (name.size() < 4 || name.size() > 7)
        return 0;
    for (size_t i = 0; i < 3; ++i) {
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i])
            return 0;
    }
    if (name[3] == '0')
        return 0;
    unsigned n = 0;
    for (size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return 0;
        n = n * 10 + static_cast<unsigned>(name[i] - '0');
    }
    return n;
}

// The number after prefix when name is prefix followed only by digits.
bool NumberAfter(const std::string &name, const std::string &prefix, unsigned long *number)
{
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 6 ||
        name.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::string digits = name.substr(prefix.size());
    if (!std::all_of(digits.begin(), digits.end(),
                     [](unsigned char c) { return std::isdigit(c) != 0; }))
        return false;
    *number = std::stoul(digits);
    return true;
}

bool Exists(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Every ttyS node exists whether or not a UART answers behind it. The serial core publishes
// the detected UART type in sysfs, and 0 (PORT_UNKNOWN) means nothing was found. Reading sysfs
// needs no access to the device and cannot disturb a port in use, unlike opening it for
// TIOCGSERIAL. A node with no device link is a placeholder; one with a device link but no type
// attribute belongs to a driver that does not report it and is taken as present.
bool UartPresent(const std::string &sysTtyDir, const std::string &name)
{
    const std::string dir = sysTtyDir + "/" + name;
    if (!Exists(dir + "/device"))
        return false;
    std::ifstream typeFile(dir + "/type");
    if (!typeFile)
        return true;
    long type = 0;
    if (!(typeFile >> type))
        return true;
    return type != 0;
}

std::string HomeDir()
{
    const char *home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return home;
    if (const passwd *pw = ::getpwuid(::getuid()))
        return pw->pw_dir;
    return {};
}

// The ports directory as the user would type it, with the home directory shown as ~.
std::string ForDisplay(const std::string &path)
{
    const std::string home = HomeDir();
    if (!home.empty() && home != "/" && path.compare(0, home.size() + 1, home + "/") == 0)
        return "~" + path.substr(home.size());
    return path;
}

// Where the ports directory entry leads, or empty when there is no entry.
std::string LinkedPath(const std::string &entry, const std::string &portsDir)
{
    struct stat st;
    if (::lstat(entry.c_str(), &st) != 0)
        return {};
    if (!S_ISLNK(st.st_mode))
        return entry;
    std::string target(4096, '\0');
    const ssize_t len = ::readlink(entry.c_str(), &target[0], target.size());
    if (len <= 0)
        return entry;
    target.resize(static_cast<size_t>(len));
    if (target[0] != '/')
        target = portsDir + "/" + target;
    return target;
}

} // namespace

PortRoots DefaultPortRoots()
{
    PortRoots roots;
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base directory rules say.
    const std::string config =
        (xdg != nullptr && xdg[0] == '/') ? std::string(xdg) : HomeDir() + "/.config";
    roots.portsDir = config + "/psupanel/ports";
    return roots;
}

std::vector<std::string> LinkChainFolders(const std::string &path)
{
    std::vector<std::string> folders;
    const auto note = [&folders](fs::path folder) {
        std::error_code ec;
        while (!folder.empty() && !fs::is_directory(folder, ec) && folder != folder.root_path())
            folder = folder.parent_path();
        const std::string text = folder.lexically_normal().string();
        if (!text.empty() && std::find(folders.begin(), folders.end(), text) == folders.end())
            folders.push_back(text);
    };
    fs::path at = fs::path(path).lexically_normal();
    // As many links as the kernel follows before it gives up with ELOOP.
    for (int hop = 0; hop < 40 && at.is_absolute(); ++hop) {
        note(at.parent_path());
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(at, ec)))
            break;
        const fs::path target = fs::read_symlink(at, ec);
        if (ec)
            break;
        at = (target.is_absolute() ? target : at.parent_path() / target).lexically_normal();
    }
    return folders;
}

std::vector<std::string> ListSerialDevices(const PortRoots &roots)
{
    std::vector<std::tuple<size_t, unsigned long, std::string>> found;
    if (DIR *dir = ::opendir(roots.devDir.c_str())) {
        while (const dirent *entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            for (size_t family = 0; family < std::size(Families); ++family) {
                unsigned long number = 0;
                if (!NumberAfter(name, Families[family], &number))
                    continue;
                if (std::string(Families[family]) == "ttyS" && !UartPresent(roots.sysTtyDir, name))
                    continue;
                found.emplace_back(family, number, name);
            }
        }
        ::closedir(dir);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    paths.reserve(found.size());
    for (const auto &item : found)
        paths.push_back(roots.devDir + "/" + std::get<2>(item));
    return paths;
}

Resolution ResolveCommName(const std::string &commName, const PortRoots &roots)
{
    const unsigned n = ParseCommNumber(commName);
    if (n == 0)
        return {{}, "\"" + commName + "\" is not a port name like COM1"};

    const std::string canonical = "COM" + std::to_string(n);
    const std::string entry = roots.portsDir + "/" + canonical;
    const std::string linked = LinkedPath(entry, roots.portsDir);
    if (!linked.empty())
        return {linked, "linked from " + ForDisplay(entry)};

    const std::vector<std::string> devices = ListSerialDevices(roots);
    if (n > devices.size()) {
        return {{},
                "no serial device #" + std::to_string(n) + " present; link " + ForDisplay(entry) +
                    " to choose one"};
    }
    return {devices[n - 1], "serial device #" + std::to_string(n) + " of " +
                                std::to_string(devices.size()) + " present"};
}

Resolution ResolveCommName(const std::string &commName)
{
    return ResolveCommName(commName, DefaultPortRoots());
}

namespace {

std::string FirstLineOf(const std::string &path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
        line.pop_back();
    return line;
}

} // namespace

std::string UsbIdentity(const std::string &devicePath, const PortRoots &roots)
{
    std::error_code ec;
    // A link such as /dev/serial/by-id/… leads to the node sysfs knows by name.
    const fs::path node = fs::canonical(devicePath, ec);
    if (ec)
        return {};
    fs::path dir = fs::canonical(roots.sysTtyDir + "/" + node.filename().string() + "/device", ec);
    if (ec)
        return {};
    // The USB device is a few levels above its interface and the tty.
    for (int level = 0; level < 6 && !dir.empty() && dir != dir.root_path(); ++level) {
        const std::string vendor = FirstLineOf((dir / "idVendor").string());
        if (!vendor.empty()) {
            const std::string product = FirstLineOf((dir / "idProduct").string());
            std::string name = FirstLineOf((dir / "manufacturer").string());
            const std::string model = FirstLineOf((dir / "product").string());
            if (!model.empty())
                name += (name.empty() ? "" : " ") + model;
            const std::string serialNumber = FirstLineOf((dir / "serial").string());
            std::string ids = vendor + ":" + product;
            if (!serialNumber.empty())
                ids += ", serial " + serialNumber;
            return name.empty() ? ids : name + " (" + ids + ")";
        }
        dir = dir.parent_path();
    }
    return {};
}

std::string DescribeCommName(const std::string &commName, const PortRoots &roots)
{
    const Resolution resolution = ResolveCommName(commName, roots);
    if (resolution.path.empty())
        return "no device present";
    const std::string usb = UsbIdentity(resolution.path, roots);
    return "→ " + resolution.path + (usb.empty() ? "" : " — " + usb);
}

std::string DescribeCommName(const std::string &commName)
{
    return DescribeCommName(commName, DefaultPortRoots());
}

} // namespace serial
