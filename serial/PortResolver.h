// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace serial {

// Where a port name led: a device path, or an empty path and why there is none.
// The explanation also accompanies a found path, saying how it was chosen.
struct Resolution
{
    std::string path;
    std::string explanation;
};

// The directories the resolver looks in; tests point them at a scratch tree.
struct PortRoots
{
    std::string portsDir; // entries COM1, COM2, ... each a symbolic link to a device
    std::string devDir = "/dev";
    std::string sysTtyDir = "/sys/class/tty";
};

// $XDG_CONFIG_HOME/psupanel/ports (default ~/.config/psupanel/ports), /dev and /sys/class/tty.
PortRoots DefaultPortRoots();

// "COMn" is the entry COMn of the ports directory when it exists, else the n-th serial
// device present: /dev/ttyACM*, then /dev/ttyUSB*, then /dev/ttyS*, each by number.
Resolution ResolveCommName(const std::string &commName);
Resolution ResolveCommName(const std::string &commName, const PortRoots &roots);

// What sysfs says of the USB device behind a serial device, as /dev/serial/by-id names it:
// "FTDI FT232R USB UART (0403:6001, serial A10K1234)"; empty when it is not on USB.
std::string UsbIdentity(const std::string &devicePath, const PortRoots &roots);

// A short line for the port list: "→ /dev/ttyUSB0", with the USB identity after a dash where
// sysfs has one, or "no device present".
std::string DescribeCommName(const std::string &commName);
std::string DescribeCommName(const std::string &commName, const PortRoots &roots);

// The folders a change in which can make path lead elsewhere: the folder of path and of every
// link on its way to a device (udev's /dev/serial/by-id/… → ../../ttyUSB0, say), each as the
// nearest of it and its parents that exists, so that a folder made later is seen being made.
std::vector<std::string> LinkChainFolders(const std::string &path);

// The serial devices present, in the order COMn counts them.
std::vector<std::string> ListSerialDevices(const PortRoots &roots);

} // namespace serial
