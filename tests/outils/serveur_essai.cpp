// tarvik-serveur-essai: the real core behind a small HTTP server on the
// loopback, so that a browser can drive the real interface in tests. It
// serves the embedded interface exactly as the window gets it (same table,
// same content-security policy), answers POST /ipc/<name> through the real
// dispatcher, permissions and lock, and keeps the program's events for
// GET /evenements?depuis=N, with the messages of the commands' streaming
// channels among them. The program's URI schemes are served under
// /schemas/<scheme>/ on the page's own origin, by the window's own handlers.
// A test tool: never installed, never part of the program.
//
//   tarvik-serveur-essai --racine DIR [--sans-editeur] [--cle-base FICHIER]
//
// --sans-editeur: the core trusts no publisher, as a build given no key.
// --cle-base: once started, writes the household database's key to FICHIER
// as the sqlcipher shell takes it ("x'…'"), for tests that read the file.
//
// Prints "port N" once it listens on 127.0.0.1:N; stops when its standard
// input closes (the test that started it has ended). A line "ouvrir URL" on
// its standard input hands URL to the core as the shell's opened-files
// event does; a line "foyer KEY NAME" makes this device one of the household
// of KEY (32 bytes, unpadded base64url) with sync on, as joining would.
#include <httplib.h>

#include <unistd.h>

#include <cctype>
#include <condition_variable>
#include <fstream>
#include <future>
#include <map>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/appareils_lies/etat_liaison.h"
#include "app/coffre/coffre.h"
#include "app/demarrage/application.h"
#include "app/demarrage/arret.h"
#include "app/demarrage/assemblage.h"
#include "moteur/chiffrement/bases_chiffrees.h"
#include "tests/outils/attente.h"
#include "tests/outils/audio_essai.h"
#include "app/demarrage/racine.h"
#include "app/mises_a_jour/paquet.h"
#include "app/ouvertures/ouvertures.h"
#include "app/plateforme/contexte.h"
#include "app/plateforme/interface_embarquee.h"
#include "app/plateforme/trousseau_memoire.h"

using namespace tarvik;
using namespace tarvik::app;

namespace {

using outils::Attente;

// Events and channel messages as the pages would receive them, in one
// list numbered from 1, so that a page sees them in the order they came.
class PontEssai final : public PontInterface {
public:
    void emettre(std::string_view evenement, const nlohmann::ordered_json& charge) override {
        std::lock_guard v(mutex_);
        evenements_.push_back({{"numero", evenements_.size() + 1}, {"event", evenement}, {"payload", charge}});
    }
    bool envoyer_canal(std::uint64_t canal, const nlohmann::json& message) override {
        std::lock_guard v(mutex_);
        evenements_.push_back({{"numero", evenements_.size() + 1}, {"canal", canal}, {"message", message}});
        return true;
    }
    nlohmann::json depuis(std::size_t numero) {
        std::lock_guard v(mutex_);
        nlohmann::json liste = nlohmann::json::array();
        for (std::size_t i = numero; i < evenements_.size(); ++i) liste.push_back(evenements_[i]);
        return liste;
    }

private:
    std::mutex mutex_;
    std::vector<nlohmann::json> evenements_;
};

// A scheme's answer, handed back to the HTTP thread that waits for it.
class RepondeurEssai final : public RepondeurSchema {
public:
    explicit RepondeurEssai(std::promise<ReponseSchema> p) : promesse_(std::move(p)) {}
    ~RepondeurEssai() override {
        if (!repondu_) promesse_.set_value(ReponseSchema{500, {}, Octets{}});
    }
    void repondre(ReponseSchema reponse) override {
        repondu_ = true;
        promesse_.set_value(std::move(reponse));
    }

private:
    std::promise<ReponseSchema> promesse_;
    bool repondu_ = false;
};

// A decoded path encoded again, every byte but the unreserved ones and "/".
std::string encoder_chemin(const std::string& chemin) {
    static constexpr char chiffres[] = "0123456789ABCDEF";
    std::string texte;
    for (const unsigned char c : chemin) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            texte += static_cast<char>(c);
        } else {
            texte += '%';
            texte += chiffres[c >> 4];
            texte += chiffres[c & 15];
        }
    }
    return texte;
}

// The whole body: a file handed over open is read here, as the shell streams it.
std::string corps_schema(SourceOctets& corps) {
    if (const auto* octets = std::get_if<Octets>(&corps)) return std::string(octets->begin(), octets->end());
    auto& fichier = std::get<FichierOuvert>(corps);
    std::string texte(fichier.taille, '\0');
    std::size_t lu = 0;
    while (lu < texte.size()) {
        const auto n = ::pread(fichier.fd, texte.data() + lu, texte.size() - lu, static_cast<off_t>(lu));
        if (n <= 0) break;
        lu += static_cast<std::size_t>(n);
    }
    texte.resize(lu);
    return texte;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::string> racine;
    std::optional<std::string> cle_base;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--racine" && i + 1 < argc) racine = argv[++i];
        else if (a == "--cle-base" && i + 1 < argc) cle_base = argv[++i];
        else if (a == "--sans-editeur") oublier_editeurs_de_confiance();
        else {
            std::cerr << "usage : tarvik-serveur-essai --racine DIR [--sans-editeur] [--cle-base FICHIER]\n";
            return 2;
        }
    }
    if (!racine) {
        std::cerr << "usage : tarvik-serveur-essai --racine DIR [--sans-editeur]\n";
        return 2;
    }

    EntreesRacine entrees = EntreesRacine::du_processus();
    entrees.pelmun_racine = *racine;
    const Emplacements emplacements = resoudre_emplacements(entrees);
    const std::string cle = nouvelle_cle_invocation();
    auto pont = std::make_shared<PontEssai>();
    std::unique_ptr<Noyau> noyau;
    try {
        noyau = assembler_noyau(emplacements, pont, cle, std::make_shared<TrousseauMemoire>(), bureau_sans_fenetre(),
                                outils::audio_des_outils());
    } catch (const Erreur& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    const ContexteApplication contexte = construire_contexte_application();
    if (cle_base) {
        const auto cle = noyau->etats().obtenir<Coffre>("coffre", "essai")->copie_cle();
        if (!cle) {
            std::cerr << "tarvik-serveur-essai : coffre fermé, pas de clé de base\n";
            return 1;
        }
        std::ofstream(*cle_base) << chiffrement::cle_sqlcipher_hex(*cle) << "\n";
    }

    httplib::Server serveur;
    // The window's schemes send every answer as it is; httplib would compress
    // for the browser, brotli at its slowest level taking seconds a megabyte,
    // and every timing here would measure that. The request is the server's
    // own object, handed on as const.
    serveur.set_pre_routing_handler([](const httplib::Request& r, httplib::Response&) {
        const_cast<httplib::Headers&>(r.headers).erase("Accept-Encoding");
        return httplib::Server::HandlerResponse::Unhandled;
    });
    std::string origine;  // http://127.0.0.1:<port>, known once bound
    // Only the served page may call: a page of another origin is refused.
    auto origine_admise = [&](const httplib::Request& r) {
        return !r.has_header("Origin") || r.get_header_value("Origin") == origine;
    };

    // httplib has already decoded the percent escapes of the path.
    serveur.Post(R"(/ipc/(.+))", [&](const httplib::Request& r, httplib::Response& rep) {
        if (!origine_admise(r)) {
            rep.status = 403;
            return;
        }
        const bool json = r.get_header_value("Content-Type").starts_with("application/json");
        Corps corps = json ? Corps::depuis_json(r.body) : Corps::depuis_octets(Octets(r.body.begin(), r.body.end()));
        // The call's own headers (an upload's "objet-id"), as the shell passes them.
        std::vector<std::pair<std::string, std::string>> entetes;
        for (const auto& [nom, valeur] : r.headers)
            if (nom.starts_with("Tarvik-") || nom.find("-id") != std::string::npos) entetes.emplace_back(nom, valeur);
        auto attente = std::make_shared<Attente>();
        noyau->poster({cle, std::string(adresse_interface) + contexte.fenetre.contenu, contexte.fenetre.etiquette,
                       Appel{r.matches[1].str(), std::move(corps), std::move(entetes), contexte.fenetre.etiquette,
                             Reponse(attente)}});
        attente->attendre();
        if (attente->erreur) {
            rep.status = 400;
            rep.set_content(*attente->erreur, "text/plain; charset=utf-8");
        } else if (const auto texte = texte_json(*attente->resultat)) {
            rep.set_content(*texte, "application/json");
        } else {
            const auto& octets = std::get<Octets>(*attente->resultat);
            rep.set_content(std::string(octets.begin(), octets.end()), std::string(type_octets(octets)));
        }
    });

    serveur.Get("/evenements", [&](const httplib::Request& r, httplib::Response& rep) {
        std::size_t depuis = 0;
        try {
            depuis = r.has_param("depuis") ? std::stoul(r.get_param_value("depuis")) : 0;
        } catch (const std::exception&) {
            rep.status = 400;
            return;
        }
        rep.set_content(pont->depuis(depuis).dump(), "application/json");
    });

    // The schemes, as the window's web view would ask them; httplib has
    // decoded the path, and the handlers take it still encoded.
    std::map<std::string, GestionnaireSchema> schemas;
    enregistrer_schemas(*noyau, emplacements,
                        [&](std::string nom, GestionnaireSchema g) { schemas.emplace(std::move(nom), std::move(g)); });
    serveur.Get(R"(/schemas/([a-z]+)/(.*))", [&](const httplib::Request& r, httplib::Response& rep) {
        const auto gestionnaire = schemas.find(r.matches[1].str());
        if (gestionnaire == schemas.end()) {
            rep.status = 404;
            return;
        }
        RequeteSchema requete;
        requete.chemin = "/" + encoder_chemin(r.matches[2].str());
        requete.uri = gestionnaire->first + "://localhost" + requete.chemin;
        requete.methode = "GET";
        for (const auto& [nom, valeur] : r.headers) requete.entetes.emplace_back(nom, valeur);
        // The handler answers the range itself; httplib would cut its 206 body again.
        const_cast<httplib::Ranges&>(r.ranges).clear();
        std::promise<ReponseSchema> promesse;
        auto futur = promesse.get_future();
        gestionnaire->second(std::move(requete), std::make_unique<RepondeurEssai>(std::move(promesse)));
        ReponseSchema reponse = futur.get();
        rep.status = reponse.statut;
        std::string type = "application/octet-stream";
        for (const auto& [nom, valeur] : reponse.entetes) {
            if (nom == "Content-Type") type = valeur;
            else rep.set_header(nom, valeur);
        }
        rep.set_content(corps_schema(reponse.corps), type);
    });

    serveur.Get(R"(/.*)", [&](const httplib::Request& r, httplib::Response& rep) {
        const ReponseSchema page = servir_interface(contexte, r.path);
        rep.status = page.statut;
        std::string type = "application/octet-stream";
        for (const auto& [nom, valeur] : page.entetes) {
            if (nom == "Content-Type") type = valeur;
            else rep.set_header(nom, valeur);
        }
        if (const auto* octets = std::get_if<Octets>(&page.corps))
            rep.set_content(std::string(octets->begin(), octets->end()), type);
    });

    const int port = serveur.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        std::cerr << "tarvik-serveur-essai : écoute sur 127.0.0.1 impossible\n";
        return 1;
    }
    origine = "http://127.0.0.1:" + std::to_string(port);
    std::thread arret([&] {
        std::string ligne;
        while (std::getline(std::cin, ligne)) {
            constexpr std::string_view ouvrir = "ouvrir ";
            constexpr std::string_view foyer = "foyer ";
            if (ligne.starts_with(ouvrir))
                recevoir_ouvertures(noyau->etats(), noyau->pont().get(), {ligne.substr(ouvrir.size())}, domaine_liens());
            if (ligne.starts_with(foyer)) {
                const std::string reste = ligne.substr(foyer.size());
                const auto espace = reste.find(' ');
                const auto liaison = noyau->etats().obtenir<EtatLiaison>("liaison", "essai");
                try {
                    enregistrer_groupe(*liaison, appareils_lies::Enregistre{reste.substr(0, espace), true,
                                                                            espace == std::string::npos ? "" : reste.substr(espace + 1), {}});
                    lancer_synchro_foyer(*liaison);
                    std::cout << "foyer" << std::endl;
                } catch (const std::exception& e) {
                    std::cout << "foyer refusé : " << e.what() << std::endl;
                }
            }
        }
        serveur.stop();
    });
    std::cout << "port " << port << std::endl;
    serveur.listen_after_bind();
    arret.join();
    // The program's own exit order: the services, then the permanent threads.
    arreter_services(noyau->etats());
    return 0;
}
