// What the file-transfer tests share: a scripted terminal server, a
// transfer server in process or as the tarvik-radio tool, and the
// requester of demandeur_transfert.py (python3-cryptography) that talks to
// either.
#pragma once

#include "moteur/commun/fichiers.h"
#include "radio/reseau/constantes.h"
#include "radio/reseau/transfert.h"

#include "tests/kit/chemins.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace tarvik::radio::reseau::essai {

// Twenty distinct bytes, 0xA0 to 0xB3. The key is fixed, so the server in process, the tool and
// the Python requester each receive the same one and can agree on the group.
inline Octets cle_groupe_essai() {
    Octets cle;
    for (std::uint8_t i = 0; i < 20; ++i) cle.push_back(static_cast<std::uint8_t>(0xA0 + i));
    return cle;
}

// Writes two digits a byte, high half first, and keeps leading zeros: 0x0F gives "0f". An empty
// span gives an empty string.
inline std::string hex_minuscule(std::span<const std::uint8_t> o) {
    static constexpr char chiffres[] = "0123456789abcdef";
    std::string h;
    for (const std::uint8_t b : o) {
        h += chiffres[b >> 4];
        h += chiffres[b & 15];
    }
    return h;
}

// Offers and their files by (offre, file name); every call is recorded.
class GestionnaireTransfertEssai : public GestionnaireTransfert {
public:
    // Tests set these four members directly. The overrides below read them from the server's
    // threads and write only vus_, so change them while no request is being served.
    std::vector<Offre> offres;
    // The key is the pair, so a file name asked under another offer is not found. The path is
    // handed over unchecked, which lets a test offer a link, a directory or a device.
    std::map<std::pair<std::string, std::string>, std::filesystem::path> fichiers;
    std::set<std::uint32_t> refuses;
    // Called after each piece with the position; answers whether to go on.
    std::function<bool(std::uint64_t position)> suivi;

    // The terminal is recorded before the decision, so vus() lists refused terminals as well as
    // accepted ones.
    bool accepter_terminal(const AdresseSocket& adresse, std::uint32_t noeud) override {
        const std::lock_guard verrou(mutex_);
        vus_.push_back({adresse.ip(), noeud});
        return !refuses.contains(noeud);
    }
    std::vector<Offre> offres_pour(std::uint32_t) override { return offres; }
    FichierOffert chemin_offert(std::uint32_t, std::string_view offre, std::string_view chemin,
                                std::uint64_t) override {
        const auto it = fichiers.find({std::string(offre), std::string(chemin)});
        // The context goes in front of the message: for "inconnu", the requester reads "inconnu:
        // offre introuvable".
        if (it == fichiers.end()) throw Erreur("offre introuvable").avec_contexte(std::string(chemin));
        return it->second;
    }
    bool progression(std::uint32_t, std::string_view, std::string_view, std::uint64_t position, std::uint64_t) override {
        // With no callback set, the sending always goes on. A callback that returns false ends it
        // with an Erreur to the requester.
        return suivi ? suivi(position) : true;
    }
    // Returns a copy made under the lock, so the caller can go through it while other connections
    // add entries.
    std::vector<std::pair<std::string, std::uint32_t>> vus() {
        const std::lock_guard verrou(mutex_);
        return vus_;
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<std::string, std::uint32_t>> vus_;
};

// A transfer server on 127.0.0.1, stopped and drained at the end of the test.
struct ServeurTransfert {
    std::shared_ptr<GestionnaireTransfertEssai> gestionnaire = std::make_shared<GestionnaireTransfertEssai>();
    std::shared_ptr<ContexteServeurTransfert> contexte = std::make_shared<ContexteServeurTransfert>();
    EcouteTcp ecoute;

    // Fills the context without listening yet, so a test can still change the key, the time-out or
    // the offers before demarrer(). The group identifier is computed here, once: replacing
    // cle_groupe afterwards does not update groupe.
    explicit ServeurTransfert(std::uint32_t noeud = 77) {
        contexte->cle_groupe = OctetsSecrets(cle_groupe_essai());
        contexte->groupe = identifiant_groupe_wifi(contexte->cle_groupe.octets());
        contexte->noeud = noeud;
        contexte->gestionnaire = gestionnaire;
    }
    // Port 0 lets the system choose a free port, which port() then reports, so tests running side
    // by side do not collide. The server shares the context, so a flag set in it later still takes
    // effect.
    void demarrer() { ecoute = ecouter_transferts(*AdresseSocket::lire("127.0.0.1:0"), contexte); }
    // Listening stops first, so no new connection can raise the count while it is awaited. The
    // wait lasts at most 500 × 10 ms, or 5 s, after which connections still open fail the test.
    ~ServeurTransfert() {
        arreter_ecoute_tcp(ecoute);
        for (int i = 0; i < 500 && contexte->ouvertes->load() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(contexte->ouvertes->load(), 0u) << "connections still open";
    }
    std::uint16_t port() const { return ecoute.adresse().port(); }
    const StatistiquesTransfert& stats() const { return *contexte->statistiques; }
};

// `tarvik-radio servir-transfert` with the test's key, until destroyed.
class OutilServeurTransfert {
public:
    explicit OutilServeurTransfert(const std::vector<std::string>& arguments) {
        int entree[2], sortie[2];
        if (::pipe(entree) != 0 || ::pipe(sortie) != 0) throw std::runtime_error("pipe");
        const std::string programme = test::programme_radio();
        // This vector owns the strings whose addresses the child puts in argv, so it must stay
        // alive and unchanged until execv.
        std::vector<std::string> args = {programme, "servir-transfert", hex_minuscule(cle_groupe_essai()), "77"};
        args.insert(args.end(), arguments.begin(), arguments.end());
        enfant_ = ::fork();
        // The child takes one end of each pipe as its standard input and output and closes the
        // opposite ends. If it kept the writing end of its own input, it would never see end of
        // file there.
        if (enfant_ == 0) {
            ::dup2(entree[0], 0);
            ::dup2(sortie[1], 1);
            ::close(entree[1]);
            ::close(sortie[0]);
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(programme.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(entree[0]);
        ::close(sortie[1]);
        // Kept open for the object's whole life: the destructor closes it to tell the tool to end.
        stdin_ = entree[1];
        FILE* f = ::fdopen(sortie[0], "r");
        char ligne[256] = {};
        // Blocks until the tool prints its first line, a JSON object such as {"port": 40123},
        // which also tells that it is ready. If the tool ends without printing, port_ stays 0 and
        // the test can check for that.
        if (std::fgets(ligne, sizeof ligne, f)) port_ = nlohmann::json::parse(ligne).value("port", 0);
        std::fclose(f);
    }
    // Input is closed before the wait, because the tool runs until its input ends and waitpid
    // would otherwise never return. A signal or a non-zero status fails the test, including the
    // 127 the child returns when execv fails.
    ~OutilServeurTransfert() {
        ::close(stdin_);
        int statut = 0;
        ::waitpid(enfant_, &statut, 0);
        EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) << "servir-transfert ended badly: " << statut;
    }
    std::uint16_t port() const { return static_cast<std::uint16_t>(port_); }

private:
    pid_t enfant_ = -1;
    int stdin_ = -1;
    int port_ = 0;
};

// Runs the Python requester against `port`: one entry per connection.
inline nlohmann::json demander(std::uint16_t port, std::uint32_t noeud, const nlohmann::json& connexions) {
    nlohmann::json plan;
    plan["port"] = port;
    plan["cle"] = hex_minuscule(cle_groupe_essai());
    plan["noeud"] = noeud;
    // The protocol's constants are passed on from the C++ headers, so the script needs no copy of
    // its own that could drift. They travel in hexadecimal, which carries any byte through JSON.
    for (const auto& [role, valeur] : {std::pair{"libelle_wifi", libelle_wifi}, {"mot_groupe_wifi", mot_groupe_wifi},
                                       {"libelle_transfert", libelle_transfert}, {"mot_client", mot_client},
                                       {"mot_serveur", mot_serveur}})
        plan["constantes"][role] = hex_minuscule(octets_de(valeur));
    plan["connexions"] = connexions;
    // Must outlive the run below, since the script reads its plan from this directory.
    test::DossierTemporaire dossier;
    const auto chemin = dossier.ecrire("plan.json", plan.dump());
    const auto script = std::filesystem::path(test::donnees_test()).parent_path() / "radio/reseau/demandeur_transfert.py";
    // The script's error output is merged in, so a failure shows its traceback. A successful run
    // must therefore print nothing but its JSON.
    const auto sortie = test::lancer(test::programme_python() + " " + test::guillemets(script.string()) + " " +
                                     test::guillemets(chemin.string()) + " 2>&1");
    EXPECT_EQ(sortie.code, 0) << sortie.texte;
    // After a failed run the result is an empty array, so check its size before indexing.
    if (sortie.code != 0) return nlohmann::json::array();
    return nlohmann::json::parse(sortie.texte);
}

// What sha256sum prints for a file.
inline std::string sha256sum(const std::filesystem::path& chemin) {
    const auto s = test::lancer("sha256sum " + test::guillemets(chemin.string()));
    // The tool prints 64 hexadecimal digits and then the file name; only the digits are kept.
    return s.texte.substr(0, 64);
}

}  // namespace tarvik::radio::reseau::essai
