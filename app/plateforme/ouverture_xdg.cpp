// The Linux desktop's opener: `xdg-open` for pages and, for a file, the
// file manager's D-Bus interface org.freedesktop.FileManager1.ShowItems,
// which shows it selected; without one, `xdg-open` on its folder.
#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "app/execution/execution.h"
#include "app/plateforme/ouverture.h"
#include "moteur/commun/erreur.h"

extern char** environ;

namespace tarvik::app {

namespace {

// The program with its one argument, streams inherited; its pid, or the
// system's text for why it could not start.
pid_t lancer(const std::string& programme, const std::string& argument) {
    std::vector<std::string> arguments{programme, argument};
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributs;
    if (posix_spawnattr_init(&attributs) != 0) throw Erreur("lancement impossible");
    sigset_t aucun;
    sigemptyset(&aucun);
    posix_spawnattr_setsigmask(&attributs, &aucun);
    posix_spawnattr_setflags(&attributs, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    const int echec = posix_spawnp(&pid, programme.c_str(), nullptr, &attributs, argv.data(), environ);
    posix_spawnattr_destroy(&attributs);
    if (echec != 0) throw Erreur(std::strerror(echec));
    return pid;
}

void recolter_plus_tard(pid_t pid) {
    if (!lancer_fil("ouverture", [pid] { ::waitpid(pid, nullptr, 0); })) ::waitpid(pid, nullptr, WNOHANG);
}

// A desktop's opener hands the folder to the file manager and ends at
// once; one still running after this long has started it.
constexpr auto attente_ouvreur = std::chrono::seconds(5);

struct LibereObjet {
    void operator()(gpointer o) const { g_object_unref(o); }
};

class OuvertureXdg final : public OuvertureExterne {
public:
    OuvertureXdg(std::string programme, std::optional<std::string> bus)
        : programme_(std::move(programme)), bus_(std::move(bus)) {}

    void ouvrir_adresse(const std::string& adresse) override { recolter_plus_tard(lancer(programme_, adresse)); }

    void montrer_fichier(const fs::path& fichier) override {
        const std::string uri = uri_de_fichier(fichier);
        const std::string refus_bus = par_le_bus(uri);
        if (refus_bus.empty()) return;
        try {
            ouvrir_dossier(fichier.parent_path());
        } catch (const Erreur& e) {
            throw Erreur("gestionnaire de fichiers injoignable (" + refus_bus + "), " + programme_ + " : " + e.what());
        }
    }

private:
    // ShowItems on the session bus: empty when the file manager took it, else why not.
    std::string par_le_bus(const std::string& uri) const {
        GError* erreur = nullptr;
        std::string adresse;
        if (bus_) {
            adresse = *bus_;
        } else {
            gchar* a = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &erreur);
            if (!a) return texte_et_liberer(erreur);
            adresse = a;
            g_free(a);
        }
        // A connection of our own: the shared one would keep whatever bus the first caller found.
        std::unique_ptr<GDBusConnection, LibereObjet> connexion(g_dbus_connection_new_for_address_sync(
            adresse.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &erreur));
        if (!connexion) return texte_et_liberer(erreur);
        const gchar* uris[] = {uri.c_str(), nullptr};
        GVariant* reponse = g_dbus_connection_call_sync(
            connexion.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
            "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
            G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &erreur);
        if (!reponse) return texte_et_liberer(erreur);
        g_variant_unref(reponse);
        return {};
    }

    static std::string texte_et_liberer(GError* erreur) {
        std::string texte = erreur ? erreur->message : "bus de session absent";
        if (erreur) g_error_free(erreur);
        return texte.empty() ? "bus de session absent" : texte;
    }

    // The opener on the folder; its failure's exit status when it ends quickly.
    void ouvrir_dossier(const fs::path& dossier) const {
        const pid_t pid = lancer(programme_, dossier.string());
        const auto limite = std::chrono::steady_clock::now() + attente_ouvreur;
        while (std::chrono::steady_clock::now() < limite) {
            int statut = 0;
            const pid_t fini = ::waitpid(pid, &statut, WNOHANG);
            if (fini == pid) {
                if (WIFEXITED(statut) && WEXITSTATUS(statut) == 0) return;
                if (WIFEXITED(statut)) throw Erreur("statut de sortie " + std::to_string(WEXITSTATUS(statut)));
                throw Erreur("arrêté par le signal " + std::to_string(WTERMSIG(statut)));
            }
            if (fini < 0) return;  // reaped elsewhere: nothing more to learn
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        recolter_plus_tard(pid);
    }

    std::string programme_;
    std::optional<std::string> bus_;
};

}  // namespace

std::string uri_de_fichier(const fs::path& fichier) {
    gchar* uri = g_filename_to_uri(fichier.c_str(), nullptr, nullptr);
    if (!uri) throw Erreur("chemin sans adresse de fichier : " + fichier.string());
    std::string texte = uri;
    g_free(uri);
    return texte;
}

std::shared_ptr<OuvertureExterne> ouverture_du_systeme(std::string programme, std::optional<std::string> bus) {
    return std::make_shared<OuvertureXdg>(std::move(programme), std::move(bus));
}

}  // namespace tarvik::app
