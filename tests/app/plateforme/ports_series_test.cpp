#include "app/plateforme/ports_series.h"
#include "app/plateforme/ports_series_fixes.h"

#include <gtest/gtest.h>

#include "tests/app/commandes_kit.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using namespace tarvik::app::test;
using nlohmann::json;

// A sysfs tree laid out as the kernel lays it: devices nested under their
// parents, each with its `subsystem` link, and one class/tty entry per
// tty linking to the tty's own folder, whose `device` link names the
// device it belongs to. Links are relative, as in /sys.
class SysfsEssai {
public:
    fs::path racine() const { return dossier_.chemin(); }

    // A device folder below `devices`, on `sous_systeme`.
    fs::path appareil(const std::string& relatif, const std::string& sous_systeme) {
        const fs::path a = racine() / "devices" / relatif;
        fs::create_directories(a);
        fs::create_directories(racine() / "bus" / sous_systeme);
        fs::create_directory_symlink(fs::relative(racine() / "bus" / sous_systeme, a), a / "subsystem");
        return a;
    }

    // A tty named `nom` below `appareil`, or a virtual one without a device.
    void tty(const std::string& nom, const std::optional<fs::path>& appareil) {
        const fs::path dossier = appareil ? *appareil / "tty" / nom : racine() / "devices/virtual/tty" / nom;
        fs::create_directories(dossier);
        if (appareil) fs::create_directory_symlink(fs::relative(*appareil, dossier), dossier / "device");
        entree(nom, dossier);
    }

    // A class/tty entry named `nom` for the tty folder `dossier`.
    void entree(const std::string& nom, const fs::path& dossier) {
        fs::create_directories(racine() / "class/tty");
        fs::create_directory_symlink(fs::relative(dossier, racine() / "class/tty"), racine() / "class/tty" / nom);
    }

private:
    tarvik::test::DossierTemporaire dossier_;
};

json appeler_ports_series(std::shared_ptr<PortsSeries> ports) {
    BancCommandes banc;
    banc.etats.enregistrer<PortsSeries>(std::move(ports));
    const auto r = banc.appeler("ports_series");
    EXPECT_FALSE(r.erreur) << *r.erreur;
    return r.resultat.value_or(json());
}

TEST(PortsSeries, LesPortsUsbDuSysfsSeulement) {
    SysfsEssai s;
    const std::string hub = "pci0000:00/0000:00:14.0/usb1";
    s.appareil(hub, "usb");
    s.appareil(hub + "/1-1", "usb");
    s.appareil(hub + "/1-1/1-1:1.0", "usb");
    s.tty("ttyUSB0", s.appareil(hub + "/1-1/1-1:1.0/ttyUSB0", "usb-serial"));  // a USB-serial adapter
    s.appareil(hub + "/1-2", "usb");
    s.tty("ttyACM0", s.appareil(hub + "/1-2/1-2:1.0", "usb"));  // a module speaking CDC ACM
    s.tty("ttyacm1", s.appareil(hub + "/1-2/1-2:1.2", "usb"));
    s.tty("tty.usbserial-1", s.appareil(hub + "/1-2/1-2:1.4", "usb"));
    s.tty("ttyS0", s.appareil("platform/serial8250", "platform"));  // built in
    // A Bluetooth serial link, below a USB Bluetooth dongle.
    s.appareil(hub + "/1-3", "usb");
    s.appareil(hub + "/1-3/1-3:1.0", "usb");
    s.appareil(hub + "/1-3/1-3:1.0/bluetooth/hci0", "bluetooth");
    s.tty("rfcomm0", s.appareil(hub + "/1-3/1-3:1.0/bluetooth/hci0/hci0:11", "bluetooth"));
    s.tty("tty0", std::nullopt);
    s.tty("ptmx", std::nullopt);
    // A second entry for the adapter's tty: its device is listed once.
    s.entree("ttyUSB0-bis", s.racine() / "devices" / hub / "1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0");

    // Byte order: "/dev/ttyUSB0" before "/dev/ttyacm1", whatever the case would say.
    EXPECT_EQ(appeler_ports_series(ports_series_du_systeme(s.racine())),
              json::parse(R"(["/dev/ttyACM0","/dev/ttyUSB0","/dev/ttyacm1"])"));
}

TEST(PortsSeries, RienÀListerDonneUneListeVide) {
    SysfsEssai sans_usb;
    sans_usb.tty("ttyS0", sans_usb.appareil("platform/serial8250", "platform"));
    SysfsEssai vide;
    fs::create_directories(vide.racine() / "class/tty");
    auto echec = std::make_shared<PortsSeriesFixes>(std::vector<std::string>{"/dev/ttyUSB0"});
    echec->echec = "énumération impossible";

    const std::shared_ptr<PortsSeries> cas[] = {
        ports_series_du_systeme(sans_usb.racine()),
        ports_series_du_systeme(vide.racine()),
        ports_series_du_systeme(vide.racine() / "absent"),
        echec,
    };
    for (const auto& ports : cas) EXPECT_EQ(appeler_ports_series(ports), json::array());
}

TEST(PortsSeries, SansLesCheminsTtyPointEnOrdreDOctetsUneFoisChacun) {
    struct Cas {
        std::vector<std::string> enumeres;
        std::vector<std::string> listes;
    };
    const Cas cas[] = {
        // A device seen by its callout and its dial-in path is listed by the first.
        {{"/dev/tty.usbserial-1", "/dev/cu.usbserial-1"}, {"/dev/cu.usbserial-1"}},
        {{"/dev/tty.", "/dev/tty", "/dev/ttyUSB0"}, {"/dev/tty", "/dev/ttyUSB0"}},
        {{"/dev/cu.b", "/dev/cu.a", "/dev/cu.b", "/dev/cu.B", "/dev/cu.a"}, {"/dev/cu.B", "/dev/cu.a", "/dev/cu.b"}},
        {{"/dev/cu.ab", "/dev/cu.a", "/dev/cu.\xc3\xa9", "/dev/cu.z"}, {"/dev/cu.a", "/dev/cu.ab", "/dev/cu.z", "/dev/cu.\xc3\xa9"}},
        {{}, {}},
    };
    for (const Cas& c : cas) EXPECT_EQ(lister_ports_series(PortsSeriesFixes(c.enumeres)), c.listes);
}

}  // namespace
}  // namespace tarvik::app
