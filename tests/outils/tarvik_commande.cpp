// tarvik-commande: runs commands against a data root through the real
// dispatcher and permissions, without a window. A test and scripting tool,
// never installed.
//
//   tarvik-commande --racine DIR NAME '{json}' [NAME '{json}' ...]
//
// Options before a NAME apply to that command: --corps FILE (raw upload
// body), --entete NAME=VALUE (repeatable), --sortie FILE (write a raw-bytes
// answer there), --ouvrir URL (repeatable: the URLs are handed to the core
// as one batch of opened files and links, as the shell does, just before
// the command runs), --pause MS (sleep that many milliseconds first, so
// that time passes between two commands of one run), --attendre EVENT N
// (wait, at most a minute, until EVENT has been emitted N times since the
// start: work that goes on in the background after a command answered,
// waited for however loaded the machine is). --schema URL in the place of a NAME and its JSON asks
// the program's handler of that URL's scheme, as the web view would (GET),
// and prints {"statut": N, "entetes": [[name, value], ...], "octets": N},
// the body going to the file of a --sortie given before it. Each answer is printed on its own line; the first error
// is printed and ends the run with status 1, as does a data root that
// another process has open. Events and channel messages go
// to the standard error stream. With TARVIK_AUDIO_ESSAI naming a folder,
// its entree.wav is the microphone and sortie.wav the speakers.
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <thread>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/demarrage/application.h"
#include "app/demarrage/arret.h"
#include "app/demarrage/assemblage.h"
#include "tests/outils/attente.h"
#include "tests/outils/audio_essai.h"
#include "app/demarrage/racine.h"
#include "app/ouvertures/ouvertures.h"
#include "moteur/commun/erreur.h"

using namespace tarvik;
using namespace tarvik::app;

namespace {

using outils::Attente;

class PontConsole final : public PontInterface {
public:
    void emettre(std::string_view evenement, const nlohmann::ordered_json& charge) override {
        std::lock_guard v(mutex_);
        std::cerr << "événement " << evenement << " " << charge.dump() << "\n";
        ++emis_[std::string(evenement)];
        emission_.notify_all();
    }
    // False when the minute ran out first.
    bool attendre(const std::string& evenement, std::size_t fois) {
        std::unique_lock v(mutex_);
        return emission_.wait_for(v, std::chrono::minutes(1), [&] { return emis_[evenement] >= fois; });
    }
    bool envoyer_canal(std::uint64_t canal, const nlohmann::json& message) override {
        std::lock_guard v(mutex_);
        std::cerr << "canal " << canal << " " << message.dump() << "\n";
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable emission_;
    std::map<std::string, std::size_t> emis_;
};

struct Commande {
    std::string nom;
    std::string arguments;
    std::optional<std::string> corps;
    std::vector<std::pair<std::string, std::string>> entetes;
    std::optional<std::string> sortie;
    std::vector<std::string> ouvertures;
    std::optional<std::string> schema;  // the URL, in place of a command
    std::chrono::milliseconds pause{0};
    std::optional<std::pair<std::string, std::size_t>> attendre;  // an event and its count
};

// The answer of one scheme request, kept apart from the responder, which
// the handler owns and may drop as soon as it has answered.
struct AttenteSchema {
    std::mutex mutex;
    std::condition_variable signal;
    std::optional<ReponseSchema> reponse;

    ReponseSchema attendre() {
        std::unique_lock v(mutex);
        signal.wait(v, [this] { return reponse.has_value(); });
        return std::move(*reponse);
    }
};

// Dropped unanswered, it answers 500, as the shell's does.
class RepondeurAttendu final : public RepondeurSchema {
public:
    explicit RepondeurAttendu(std::shared_ptr<AttenteSchema> a) : attente_(std::move(a)) {}
    ~RepondeurAttendu() override { repondre({500, {}, Octets{}}); }
    void repondre(ReponseSchema r) override {
        std::lock_guard v(attente_->mutex);
        if (attente_->reponse) return;
        attente_->reponse = std::move(r);
        attente_->signal.notify_all();
    }

private:
    std::shared_ptr<AttenteSchema> attente_;
};

Octets octets_du_corps(SourceOctets& corps) {
    if (auto* o = std::get_if<Octets>(&corps)) return std::move(*o);
    auto& f = std::get<FichierOuvert>(corps);
    Octets octets;
    char tampon[65536];
    for (ssize_t n; (n = ::read(f.fd, tampon, sizeof tampon)) > 0;) octets.insert(octets.end(), tampon, tampon + n);
    return octets;
}

[[noreturn]] void usage(const std::string& raison);

// Asks the scheme's handler for `url` and prints the answer's line.
void demander_schema(const std::map<std::string, GestionnaireSchema>& schemas, const Commande& c) {
    const std::string& url = *c.schema;
    const std::size_t separateur = url.find("://");
    if (separateur == std::string::npos) usage("--schema attend une adresse SCHEMA://HOTE/CHEMIN");
    const auto gestionnaire = schemas.find(url.substr(0, separateur));
    if (gestionnaire == schemas.end()) usage("aucun schéma enregistré pour " + url);
    const std::size_t debut_chemin = url.find('/', separateur + 3);
    std::string chemin = debut_chemin == std::string::npos ? "" : url.substr(debut_chemin);
    chemin = chemin.substr(0, chemin.find_first_of("?#"));
    auto attente = std::make_shared<AttenteSchema>();
    gestionnaire->second(RequeteSchema{url, chemin, "GET", {}}, std::make_unique<RepondeurAttendu>(attente));
    ReponseSchema reponse = attente->attendre();
    const Octets corps = octets_du_corps(reponse.corps);
    if (c.sortie)
        std::ofstream(*c.sortie, std::ios::binary)
            .write(reinterpret_cast<const char*>(corps.data()), static_cast<std::streamsize>(corps.size()));
    nlohmann::ordered_json ligne;
    ligne["statut"] = reponse.statut;
    ligne["entetes"] = nlohmann::ordered_json::array();
    for (const auto& [nom, valeur] : reponse.entetes) ligne["entetes"].push_back({nom, valeur});
    ligne["octets"] = corps.size();
    std::cout << ligne.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
}

[[noreturn]] void usage(const std::string& raison) {
    std::cerr << "tarvik-commande : " << raison << "\n"
              << "usage : tarvik-commande --racine DIR [--corps F] [--entete N=V] [--sortie F] [--ouvrir URL] [--pause MS] [--attendre EVENEMENT N] NOM '{json}' | --schema URL ...\n";
    std::exit(2);
}

Octets lire(const std::string& chemin) {
    std::ifstream flux(chemin, std::ios::binary);
    if (!flux) usage("lecture de " + chemin + " impossible");
    return Octets(std::istreambuf_iterator<char>(flux), {});
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::string> racine;
    std::vector<Commande> commandes;
    Commande courante;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto valeur = [&]() -> std::string {
            if (i + 1 >= argc) usage(a + " attend une valeur");
            return argv[++i];
        };
        if (a == "--racine") racine = valeur();
        else if (a == "--corps") courante.corps = valeur();
        else if (a == "--sortie") courante.sortie = valeur();
        else if (a == "--ouvrir") courante.ouvertures.push_back(valeur());
        else if (a == "--pause") {
            const std::string ms = valeur();
            char* fin = nullptr;
            const long long n = std::strtoll(ms.c_str(), &fin, 10);
            if (ms.empty() || *fin != '\0' || n < 0) usage("--pause attend un nombre de millisecondes");
            courante.pause = std::chrono::milliseconds(n);
        }
        else if (a == "--attendre") {
            const std::string evenement = valeur(), fois = valeur();
            char* fin = nullptr;
            const long long n = std::strtoll(fois.c_str(), &fin, 10);
            if (evenement.empty() || fois.empty() || *fin != '\0' || n < 1)
                usage("--attendre attend un nom d'événement et un nombre de fois");
            courante.attendre = std::pair{evenement, static_cast<std::size_t>(n)};
        }
        else if (a == "--schema") {
            courante.schema = valeur();
            commandes.push_back(std::move(courante));
            courante = Commande{};
        }
        else if (a == "--entete") {
            const std::string e = valeur();
            const auto egal = e.find('=');
            if (egal == std::string::npos) usage("--entete attend NOM=VALEUR");
            courante.entetes.emplace_back(e.substr(0, egal), e.substr(egal + 1));
        } else {
            courante.nom = a;
            if (i + 1 >= argc) usage(a + " attend ses arguments JSON");
            courante.arguments = argv[++i];
            commandes.push_back(std::move(courante));
            courante = Commande{};
        }
    }
    if (!racine) usage("--racine manque");
    if (commandes.empty()) usage("aucune commande");

    EntreesRacine entrees = EntreesRacine::du_processus();
    entrees.pelmun_racine = *racine;
    const Emplacements emplacements = resoudre_emplacements(entrees);
    const std::string cle = nouvelle_cle_invocation();
    std::unique_ptr<Noyau> noyau;
    const auto console = std::make_shared<PontConsole>();
    try {
        noyau = assembler_noyau(emplacements, console, cle, trousseau_du_systeme(),
                                bureau_sans_fenetre(), outils::audio_des_outils());
    } catch (const Erreur& e) {
        std::cout << e.what() << std::endl;
        return 1;
    }

    // The services the commands started (the radio station, sharing…) stop
    // before the program's statics go, as at the window's exit: a station
    // saving its files while they are destroyed reads freed memory.
    struct ArretServices {
        Noyau& noyau;
        ~ArretServices() { arreter_services(noyau.etats()); }
    } arret{*noyau};

    std::map<std::string, GestionnaireSchema> schemas;
    enregistrer_schemas(*noyau, emplacements, [&schemas](std::string nom, GestionnaireSchema g) {
        schemas.emplace(std::move(nom), std::move(g));
    });

    for (Commande& c : commandes) {
        std::this_thread::sleep_for(c.pause);
        if (c.attendre && !console->attendre(c.attendre->first, c.attendre->second)) {
            std::cout << "tarvik-commande : " << c.attendre->first << " n'est pas venu " << c.attendre->second
                      << " fois en une minute" << std::endl;
            return 1;
        }
        if (c.schema) {
            demander_schema(schemas, c);
            continue;
        }
        if (!c.ouvertures.empty()) recevoir_ouvertures(noyau->etats(), noyau->pont().get(), c.ouvertures, domaine_liens());
        auto attente = std::make_shared<Attente>();
        Corps corps = c.corps ? Corps::depuis_octets(lire(*c.corps)) : Corps::depuis_json(c.arguments);
        noyau->poster({cle, std::string(adresse_interface) + "index.html", "main",
                       Appel{c.nom, std::move(corps), std::move(c.entetes), "main", Reponse(attente)}});
        attente->attendre();
        if (attente->erreur) {
            std::cout << *attente->erreur << std::endl;
            return 1;
        }
        if (auto* octets = std::get_if<Octets>(&*attente->resultat)) {
            if (c.sortie) {
                std::ofstream(*c.sortie, std::ios::binary).write(reinterpret_cast<const char*>(octets->data()),
                                                                  static_cast<std::streamsize>(octets->size()));
                std::cout << octets->size() << " octets écrits dans " << *c.sortie << std::endl;
            } else {
                std::cout << octets->size() << " octets" << std::endl;
            }
        } else {
            std::cout << *texte_json(*attente->resultat) << std::endl;
        }
    }
    return 0;
}
