// The serial devices a radio module or a GPS receiver may be plugged into,
// offered in the messaging settings. On Linux they come from sysfs: every
// tty whose device sits below a USB device (ttyUSB*, ttyACM*), by its
// device path. Bluetooth serial ports and built-in ones are left out, and
// only the paths are given: the USB names are not read.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tarvik::app {

namespace fs = std::filesystem;

class PortsSeries {
public:
    virtual ~PortsSeries() = default;
    // The device path of every USB serial port, in no particular order;
    // may throw when the system cannot be asked.
    virtual std::vector<std::string> enumerer() const = 0;
};

// The ports under a sysfs mounted at `racine` (a test's own tree, or /sys).
std::shared_ptr<PortsSeries> ports_series_du_systeme(fs::path racine = "/sys");

// What `ports_series` answers: the enumeration without the "/dev/tty."
// dial-in paths, in byte order, each path once. A failed enumeration gives
// none.
std::vector<std::string> lister_ports_series(const PortsSeries& ports);

}  // namespace tarvik::app
