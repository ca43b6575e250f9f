#include "app/plateforme/ports_series.h"

#include <algorithm>
#include <system_error>

namespace tarvik::app {

namespace {

// The subsystem a sysfs device belongs to: the name its `subsystem` link
// points to; empty when it has none.
std::string sous_systeme_sysfs(const fs::path& appareil) {
    std::error_code ec;
    const fs::path lien = fs::read_symlink(appareil / "subsystem", ec);
    return ec ? std::string() : lien.filename().string();
}

// Whether the device, or a device above it, is on the USB bus. A tty of a
// Bluetooth link hangs below its adapter, which may well be a USB dongle:
// meeting the Bluetooth subsystem first rules it out.
bool appareil_sous_usb(fs::path appareil, const fs::path& devices) {
    for (; appareil.has_relative_path() && appareil != devices && appareil != appareil.parent_path();
         appareil = appareil.parent_path()) {
        const std::string s = sous_systeme_sysfs(appareil);
        if (s == "bluetooth") return false;
        if (s == "usb") return true;
    }
    return false;
}

class PortsSysfs final : public PortsSeries {
public:
    explicit PortsSysfs(fs::path racine) : racine_(std::move(racine)) {}

    std::vector<std::string> enumerer() const override {
        std::vector<std::string> chemins;
        std::error_code ec;
        const fs::path devices = fs::weakly_canonical(racine_ / "devices", ec);
        fs::directory_iterator it(racine_ / "class" / "tty", ec);
        if (ec) return chemins;
        for (const fs::directory_iterator fin; it != fin; it.increment(ec)) {
            if (ec) break;
            std::error_code ec_entree;
            // The entry's own folder is named as the kernel names the device node.
            const fs::path tty = fs::canonical(it->path(), ec_entree);
            if (ec_entree) continue;
            const fs::path appareil = fs::canonical(tty / "device", ec_entree);
            if (ec_entree) continue;  // a virtual terminal, a pseudo-terminal, the console
            if (appareil_sous_usb(appareil, devices)) chemins.push_back("/dev/" + tty.filename().string());
        }
        return chemins;
    }

private:
    fs::path racine_;
};

}  // namespace

std::shared_ptr<PortsSeries> ports_series_du_systeme(fs::path racine) {
    return std::make_shared<PortsSysfs>(std::move(racine));
}

std::vector<std::string> lister_ports_series(const PortsSeries& ports) {
    std::vector<std::string> chemins;
    try {
        chemins = ports.enumerer();
    } catch (const std::exception&) {
        return {};
    }
    std::erase_if(chemins, [](const std::string& c) { return c.starts_with("/dev/tty."); });
    std::ranges::sort(chemins);  // std::string compares bytes
    chemins.erase(std::unique(chemins.begin(), chemins.end()), chemins.end());
    return chemins;
}

}  // namespace tarvik::app
