// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/PortResolver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Builds a scratch directory tree that stands in for the ports directory, /dev and /sys/class/tty,
// then asks the resolver about COM names and compares path and explanation with table rows.
// PortTree owns the tree and hands its three folders over as PortRoots, so the machine's real
// devices play no part. Expected texts write the root as "@" and go through Expand, as the root's
// name differs from run to run. Other tests cover the USB identity, the default roots taken from
// the environment, and the folders to watch along a chain of links.
struct UartEntry
{
    const char *name;
    bool hasDevice;
    const char *type; // nullptr: the driver publishes no type attribute
};

struct Expectation
{
    const char *query;
    // Compared in full after expansion, unlike the explanation, which need only contain its text.
    const char *path; // "" when nothing resolves; "@" stands for the scratch root
    const char *explanationHas;
};

// One scratch tree and the queries put to it. The tree is filled from devNodes, uarts and links
// before the first query, and the queries leave it as it is, so several can share a row.
struct ResolveCase
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must differ from the other rows' names.
    const char *name;
    // Bare names created under the scratch /dev. A ttyS node also needs an entry in uarts to count
    // as present; ttyUSB and ttyACM nodes do not.
    std::vector<const char *> devNodes;
    std::vector<UartEntry> uarts;
    std::vector<std::pair<const char *, const char *>> links; // entry → target ("@" = root)
    std::vector<Expectation> expect;
};

// Rows print as their names, which then name the test cases.
void PrintTo(const ResolveCase &row, std::ostream *os)
{
    *os << row.name;
}

// A scratch ports directory, /dev and /sys/class/tty.
class PortTree
{
public:
    PortTree()
    {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/psupanel-ports-XXXXXX";
        if (::mkdtemp(name) != nullptr)
            root_ = name;
        fs::create_directories(root_ + "/ports");
        fs::create_directories(root_ + "/dev");
        fs::create_directories(root_ + "/sys");
        roots_.portsDir = root_ + "/ports";
        roots_.devDir = root_ + "/dev";
        roots_.sysTtyDir = root_ + "/sys";
    }
    ~PortTree()
    {
        // The overload with an error code does not throw, which a destructor must not do. Symbolic
        // links are removed themselves and not followed, so a target outside the tree is left
        // alone.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // Replaces each "@" with the root: "@/dev/ttyUSB3" becomes the root followed by
    // "/dev/ttyUSB3". Text without "@" comes back unchanged, so "" still means that nothing
    // resolves and a relative link stays relative.
    std::string Expand(const std::string &text) const
    {
        std::string out;
        for (char c : text) {
            if (c == '@')
                out += root_;
            else
                out += c;
        }
        return out;
    }

    // The node is a plain file, not a character device: for these tests a name in the directory is
    // enough. The temporary stream closes at the end of the statement, so the file is there for
    // the next call.
    void AddNode(const std::string &name) { std::ofstream(root_ + "/dev/" + name).put('x'); }

    // Lays out what the resolver looks at for a ttyS node: a "device" entry and a "type" attribute
    // ending in a newline, as sysfs writes it. Leaving out either one is a case of its own.
    void AddUart(const UartEntry &uart)
    {
        const std::string dir = root_ + "/sys/" + uart.name;
        fs::create_directories(dir);
        if (uart.hasDevice)
            fs::create_directories(dir + "/device");
        if (uart.type != nullptr)
            std::ofstream(dir + "/type") << uart.type << "\n";
    }

    // The target need not exist, which lets rows describe unplugged devices. An entry that already
    // exists makes create_symlink throw.
    void Link(const std::string &entry, const std::string &target)
    {
        fs::create_symlink(Expand(target), root_ + "/ports/" + entry);
    }

    const std::string &Root() const { return root_; }
    const serial::PortRoots &Roots() const { return roots_; }

private:
    // Stays in place if mkdtemp fails, so that the root is not empty and the paths built from it,
    // and the final remove_all, do not start at "/".
    std::string root_ = "/nonexistent";
    serial::PortRoots roots_;
};

// The framework makes a new fixture for each row, so nodes and links of one row are not seen by
// the next.
class PortResolverTest : public ::testing::TestWithParam<ResolveCase>
{
protected:
    PortTree tree;
};

TEST_P(PortResolverTest, ResolvesEachName)
{
    const ResolveCase &row = GetParam();
    for (const char *node : row.devNodes)
        tree.AddNode(node);
    for (const UartEntry &uart : row.uarts)
        tree.AddUart(uart);
    for (const auto &link : row.links)
        tree.Link(link.first, link.second);

    for (const Expectation &e : row.expect) {
        // Names the query in a failure message, since one row may ask several.
        SCOPED_TRACE(e.query);
        const serial::Resolution r = serial::ResolveCommName(e.query, tree.Roots());
        EXPECT_EQ(r.path, tree.Expand(e.path));
        // The text looked for is expanded too, because explanations quote paths below the scratch
        // root.
        EXPECT_NE(r.explanation.find(tree.Expand(e.explanationHas)), std::string::npos)
            << r.explanation;
    }
}

// A link decides for its own number only. Without one, COMn is the nth present device: ACM first,
// then USB, then S, by number within each kind. With ttyUSB10, ttyUSB2 and ttyUSB1, COM3 is
// ttyUSB10, where a text sort would have put it second. Nodes that do not count leave no gap: when
// ttyS0 has type 0, ttyS1 becomes COM1. The name is checked before the links, so a COM0 entry in
// the ports directory is not used.
INSTANTIATE_TEST_SUITE_P(
    Rules, PortResolverTest,
    ::testing::Values(
        ResolveCase{"LinkWinsOverPresentDevices",
                    {"ttyUSB0"},
                    {},
                    {{"COM1", "@/dev/ttyACM7"}},
                    {{"COM1", "@/dev/ttyACM7", "linked from @/ports/COM1"},
                     {"COM2", "", "no serial device #2 present"}}},
        ResolveCase{"RelativeLinkIsTakenFromThePortsDirectory",
                    {},
                    {},
                    {{"COM2", "../dev/ttyUSB3"}},
                    {{"COM2", "@/ports/../dev/ttyUSB3", "linked from"}}},
        ResolveCase{"DanglingLinkStillNamesItsTarget",
                    {"ttyUSB0"},
                    {},
                    {{"COM4", "/dev/psupanel-unplugged"}},
                    {{"COM4", "/dev/psupanel-unplugged", "linked from @/ports/COM4"}}},
        ResolveCase{"LowercaseNameFindsTheUppercaseEntry",
                    {},
                    {},
                    {{"COM2", "@/dev/ttyUSB9"}},
                    {{"com2", "@/dev/ttyUSB9", "linked from @/ports/COM2"}}},
        ResolveCase{"AcmCountsBeforeUsbBeforeS",
                    {"ttyS0", "ttyUSB0", "ttyACM0"},
                    {{"ttyS0", true, "4"}},
                    {},
                    {{"COM1", "@/dev/ttyACM0", "serial device #1 of 3 present"},
                     {"COM2", "@/dev/ttyUSB0", "#2 of 3"},
                     {"COM3", "@/dev/ttyS0", "#3 of 3"},
                     {"COM4", "", "no serial device #4 present"}}},
        ResolveCase{"NumbersSortNumericallyNotAsText",
                    {"ttyUSB10", "ttyUSB2", "ttyUSB1"},
                    {},
                    {},
                    {{"COM1", "@/dev/ttyUSB1", "#1"},
                     {"COM2", "@/dev/ttyUSB2", "#2"},
                     {"COM3", "@/dev/ttyUSB10", "#3"}}},
        ResolveCase{"UartOfUnknownTypeIsNotPresent",
                    {"ttyS0", "ttyS1"},
                    {{"ttyS0", true, "0"}, {"ttyS1", true, "4"}},
                    {},
                    {{"COM1", "@/dev/ttyS1", "#1 of 1"}, {"COM2", "", "#2"}}},
        ResolveCase{"SerialNodeWithoutDeviceIsNotPresent",
                    {"ttyS0"},
                    {{"ttyS0", false, "4"}},
                    {},
                    {{"COM1", "", "no serial device #1 present"}}},
        ResolveCase{"SerialNodeWithoutSysEntryIsNotPresent",
                    {"ttyS5"},
                    {},
                    {},
                    {{"COM1", "", "no serial device #1 present"}}},
        ResolveCase{"SerialDeviceWithoutTypeAttributeIsPresent",
                    {"ttyS3"},
                    {{"ttyS3", true, nullptr}},
                    {},
                    {{"COM1", "@/dev/ttyS3", "#1 of 1"}}},
        ResolveCase{"LookalikeNodesAreIgnored",
                    {"ttyUSB", "ttyUSBx", "ttyS0a", "tty1", "ttySAC0", "ttyACM0", "xttyUSB0"},
                    {{"ttyS0a", true, "4"}, {"ttySAC0", true, "4"}},
                    {},
                    {{"COM1", "@/dev/ttyACM0", "#1 of 1"}, {"COM2", "", "#2"}}},
        ResolveCase{"PastThePresentDevicesSaysWhereToLink",
                    {"ttyUSB0", "ttyUSB1"},
                    {},
                    {},
                    {{"COM2", "@/dev/ttyUSB1", "serial device #2 of 2 present"},
                     {"COM3", "", "no serial device #3 present; link @/ports/COM3 to choose one"},
                     {"COM25", "", "link @/ports/COM25"}}},
        ResolveCase{"NamesNotOfTheFormCOMnResolveToNothing",
                    {"ttyUSB0"},
                    {},
                    {{"COM0", "@/dev/ttyUSB0"}},
                    {{"LPT1", "", "\"LPT1\" is not a port name like COM1"},
                     {"COM0", "", "is not a port name"},
                     {"COM", "", "is not a port name"},
                     {"COM01", "", "is not a port name"},
                     {"COMx", "", "is not a port name"},
                     {"COM1 ", "", "is not a port name"},
                     {"/dev/ttyUSB0", "", "is not a port name"},
                     {"", "", "is not a port name"}}}),
    [](const ::testing::TestParamInfo<ResolveCase> &info) { return info.param.name; });

TEST(PortResolverDescribeTest, DescribesThePathOrItsAbsence)
{
    PortTree tree;
    tree.AddNode("ttyUSB0");
    tree.Link("COM5", "@/dev/ttyACM3");
    EXPECT_EQ(serial::DescribeCommName("COM1", tree.Roots()), "→ " + tree.Root() + "/dev/ttyUSB0");
    // ttyACM3 has no node, yet a link is described by its target whether or not that is present.
    EXPECT_EQ(serial::DescribeCommName("COM5", tree.Roots()), "→ " + tree.Root() + "/dev/ttyACM3");
    // With one device present COM2 finds none, and a name of the wrong form gets the same short
    // text.
    EXPECT_EQ(serial::DescribeCommName("COM2", tree.Roots()), "no device present");
    EXPECT_EQ(serial::DescribeCommName("LPT1", tree.Roots()), "no device present");
}

TEST(PortResolverDescribeTest, NamesTheUsbDeviceBehindTheNodeAsSysfsHasIt)
{
    PortTree tree;
    tree.AddNode("ttyUSB0");
    tree.AddNode("ttyACM0");
    // sysfs: the tty's device is the USB interface, one level below the USB device.
    const std::string usb = tree.Root() + "/sysdev/usb1/1-2";
    // The attributes go into the parent of this interface folder, so they are found only by
    // following the tty's device link and then going up one level.
    fs::create_directories(usb + "/1-2:1.0");
    for (const auto &[file, text] :
         std::vector<std::pair<const char *, const char *>>{{"idVendor", "0403"},
                                                            {"idProduct", "6001"},
                                                            {"manufacturer", "FTDI"},
                                                            {"product", "FT232R USB UART"},
                                                            {"serial", "A10K1234"}})
        std::ofstream(usb + "/" + file) << text << "\n";
    fs::create_directories(tree.Root() + "/sys/ttyUSB0");
    fs::create_directory_symlink(usb + "/1-2:1.0", tree.Root() + "/sys/ttyUSB0/device");
    // A by-id style link leads to the same node.
    fs::create_directories(tree.Root() + "/by-id");
    fs::create_symlink(tree.Root() + "/dev/ttyUSB0", tree.Root() + "/by-id/usb-FTDI-if00");
    tree.Link("COM2", "@/by-id/usb-FTDI-if00");

    const std::string identity = "FTDI FT232R USB UART (0403:6001, serial A10K1234)";
    EXPECT_EQ(serial::UsbIdentity(tree.Root() + "/dev/ttyUSB0", tree.Roots()), identity);
    // The path shown is the link's target as written, while the identity comes from the node it
    // finally leads to.
    EXPECT_EQ(serial::DescribeCommName("COM2", tree.Roots()),
              "→ " + tree.Root() + "/by-id/usb-FTDI-if00 — " + identity);
    // Not on USB, or no sysfs entry: the path alone.
    EXPECT_EQ(serial::UsbIdentity(tree.Root() + "/dev/ttyACM0", tree.Roots()), "");
    // ttyACM0 is COM1 because ACM nodes count before USB ones, although ttyUSB0 was added first.
    EXPECT_EQ(serial::DescribeCommName("COM1", tree.Roots()), "→ " + tree.Root() + "/dev/ttyACM0");
}

// Sets or removes an environment variable for one scope.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const char *value) : name_(name)
    {
        // Copied before the change, since setenv or unsetenv may invalidate the pointer getenv
        // returned.
        if (const char *old = std::getenv(name))
            old_ = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Puts the old value back, or removes the variable if there was none, so later tests in this
    // process see the environment they would have had.
    ~ScopedEnv()
    {
        if (old_)
            ::setenv(name_.c_str(), old_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }

private:
    std::string name_;
    // Empty when the variable was unset, which is not the same as set to an empty string.
    std::optional<std::string> old_;
};

struct RootsCase
{
    const char *name;
    const char *xdgConfigHome; // nullptr: unset
    const char *home;
    const char *portsDir;
};

// Rows print as their names, which then name the test cases.
void PrintTo(const RootsCase &row, std::ostream *os)
{
    *os << row.name;
}

class PortResolverRootsTest : public ::testing::TestWithParam<RootsCase>
{
};

TEST_P(PortResolverRootsTest, PortsDirectoryFollowsTheEnvironment)
{
    // Both are set even where a row needs only one, so the result does not depend on the
    // environment the tests are started in.
    ScopedEnv home("HOME", GetParam().home);
    ScopedEnv xdg("XDG_CONFIG_HOME", GetParam().xdgConfigHome);
    const serial::PortRoots roots = serial::DefaultPortRoots();
    EXPECT_EQ(roots.portsDir, GetParam().portsDir);
    EXPECT_EQ(roots.devDir, "/dev");
    EXPECT_EQ(roots.sysTtyDir, "/sys/class/tty");
}

// Only an absolute XDG_CONFIG_HOME is used. Unset, empty and relative values such as "cfg" fall
// back to .config below HOME, as the XDG base directory rules ask.
INSTANTIATE_TEST_SUITE_P(
    Environment, PortResolverRootsTest,
    ::testing::Values(
        RootsCase{"ConfigHomeSet", "/srv/cfg", "/home/u", "/srv/cfg/psupanel/ports"},
        RootsCase{"ConfigHomeUnset", nullptr, "/home/u", "/home/u/.config/psupanel/ports"},
        RootsCase{"ConfigHomeEmpty", "", "/home/u", "/home/u/.config/psupanel/ports"},
        RootsCase{"RelativeConfigHomeIgnored", "cfg", "/home/u", "/home/u/.config/psupanel/ports"}),
    [](const ::testing::TestParamInfo<RootsCase> &info) { return info.param.name; });

TEST(PortResolverDisplayTest, ExplanationShowsTheHomeDirectoryAsTilde)
{
    PortTree tree;
    // Makes the scratch root the home directory, so its ports folder is shown as "~/ports".
    // Declared after the tree, it restores HOME before the tree is removed.
    ScopedEnv home("HOME", tree.Root().c_str());
    const serial::Resolution r = serial::ResolveCommName("COM3", tree.Roots());
    EXPECT_TRUE(r.path.empty());
    EXPECT_NE(r.explanation.find("link ~/ports/COM3 to choose one"), std::string::npos)
        << r.explanation;
}

} // namespace

// The folders to watch for a ports entry: each link's folder on the way to the device, as udev
// lays out /dev/serial/by-id (a relative link up to the node), and for a link or a node not
// there the nearest folder that is.
TEST(PortResolverLinkChainTest, WatchesEachFolderOnTheWayOrTheNearestThatExists)
{
    PortTree tree;
    const std::string root = tree.Root();
    fs::create_directories(root + "/dev/serial/by-id");
    tree.AddNode("ttyUSB0");
    // Relative to the link's own folder: two levels up from dev/serial/by-id is dev, where the
    // node is.
    fs::create_symlink("../../ttyUSB0", root + "/dev/serial/by-id/usb-A1-if00");
    tree.Link("COM1", "@/dev/serial/by-id/usb-A1-if00");
    tree.Link("COM2", "@/dev/serial/by-path/pci-1"); // a folder udev has not made
    tree.Link("COM3", "@/dev/ttyUSB9");              // a node not present
    // COM1 passes through three folders: the entry's, the by-id link's and the node's. For COM2
    // the by-path folder is missing, so its parent dev/serial takes its place. For COM3 only the
    // node is missing, and its folder dev exists.
    const struct
    {
        const char *entry;
        std::vector<std::string> folders;
    } rows[] = {
        {"COM1", {"@/ports", "@/dev/serial/by-id", "@/dev"}},
        {"COM2", {"@/ports", "@/dev/serial"}},
        {"COM3", {"@/ports", "@/dev"}},
        {"COM4", {"@/ports"}}, // no entry
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.entry);
        std::vector<std::string> expected;
        for (const std::string &folder : row.folders)
            expected.push_back(tree.Expand(folder));
        // Compares whole vectors, so the order from the entry towards the device counts, and an
        // extra or repeated folder fails.
        EXPECT_EQ(serial::LinkChainFolders(root + "/ports/" + row.entry), expected);
    }
}
