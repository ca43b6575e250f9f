#include "app/versions/versions.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "tests/app/doubles.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

namespace fs = std::filesystem;

std::string base64(const std::string& octets) {
    std::string sortie(4 * ((octets.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(sortie.data()),
                                  reinterpret_cast<const unsigned char*>(octets.data()), static_cast<int>(octets.size()));
    sortie.resize(static_cast<std::size_t>(n));
    return sortie;
}

// The keys of a JSON object's text, in the order written.
std::vector<std::string> cles_json(const std::string& texte) {
    const auto objet = nlohmann::ordered_json::parse(texte);
    std::vector<std::string> v;
    for (const auto& [cle, valeur] : objet.items()) v.push_back(cle);
    return v;
}

void executer(const std::string& commande) { ASSERT_EQ(std::system(commande.c_str()), 0) << commande; }

// A minisign key pair made by the real tool, and signatures by it.
struct Cles {
    explicit Cles(const fs::path& dossier) : pub(dossier / "cle.pub"), sec(dossier / "cle.sec") {
        fs::create_directories(dossier);
        executer("minisign -G -W -f -p '" + pub.string() + "' -s '" + sec.string() + "' >/dev/null 2>&1");
    }
    std::string publique() const { return base64(tarvik::test::lire_texte(pub)); }
    // Base64 of the .sig file, as the feed document carries it; `legacy`: an "Ed" signature.
    std::string signer(const fs::path& fichier, bool legacy = false) const {
        const fs::path sig = fichier.string() + ".minisig";
        executer("minisign -S " + std::string(legacy ? "-l " : "") + "-s '" + sec.string() + "' -m '" +
                 fichier.string() + "' -x '" + sig.string() + "' -t 'tarvik essai' >/dev/null 2>&1");
        return base64(tarvik::test::lire_texte(sig));
    }
    fs::path pub, sec;
};

class Versions : public ::testing::Test {
protected:
    Versions() : cles(dossier.chemin()), autres(dossier / "autres") {
        serveur.Get("/ordinateur/version-linux-x86_64.json", [this](const httplib::Request&, httplib::Response& r) {
            ++demandes;
            std::lock_guard v(mutex);
            if (document.empty()) r.status = 204;
            else r.set_content(document, "application/json");
        });
        serveur.Get("/build", [this](const httplib::Request&, httplib::Response& r) {
            r.set_content(build, "application/octet-stream");
        });
        port = serveur.bind_to_any_port("127.0.0.1");
        fil = std::thread([this] { serveur.listen_after_bind(); });
        build = "#!/bin/sh\necho nouvelle version\n";
        fichier_build = dossier.ecrire("build", build);
        dossier.ecrire("tarvik", "ancienne version");
    }
    ~Versions() override {
        serveur.stop();
        fil.join();
    }
    std::shared_ptr<Ordinateur> ordinateur(bool automatique = true) {
        ReglagesOrdinateur r;
        r.mise_a_jour.adresse = "http://127.0.0.1:" + std::to_string(port) + "/ordinateur/version-{{target}}-{{arch}}.json";
        r.mise_a_jour.cle_publique = cles.publique();
        r.version_courante = lire_version("0.1.63");
        r.architecture = "x86_64";
        r.delai_requete = std::chrono::seconds(5);
        r.executable = dossier / "tarvik";
        return std::make_shared<Ordinateur>(std::move(r), automatique, pont);
    }
    void offrir(const std::string& version, std::optional<std::string> signature) {
        nlohmann::json d{{"version", version}, {"url", "http://127.0.0.1:" + std::to_string(port) + "/build"}};
        if (signature) d["signature"] = *signature;
        std::lock_guard v(mutex);
        document = d.dump();
    }

    tarvik::test::DossierTemporaire dossier;
    Cles cles;
    Cles autres;
    std::shared_ptr<test::PontEnregistreur> pont = std::make_shared<test::PontEnregistreur>();
    httplib::Server serveur;
    int port = 0;
    std::thread fil;
    std::mutex mutex;
    std::string document, build;
    fs::path fichier_build;
    std::atomic<int> demandes{0};
};

TEST_F(Versions, ASignedBuildIsOfferedDownloadedVerifiedAndInstalled) {
    for (bool legacy : {false, true}) {
        offrir("0.2.0", cles.signer(fichier_build, legacy));
        auto o = ordinateur();
        EXPECT_EQ(o->etat()["etat"], "inconnu");
        EXPECT_TRUE(o->verifier());
        EXPECT_EQ(o->etat()["etat"], "disponible");
        EXPECT_EQ(o->etat()["version"], "0.2.0");
        EXPECT_GT(o->etat()["verifie_le_ms"].get<std::uint64_t>(), 0u);

        const nlohmann::json pret = o->telecharger();
        EXPECT_EQ(pret["etat"], "prete");
        EXPECT_EQ(pret["fait"], build.size());

        int arrets = 0, redemarrages = 0;
        o->arreter_services = [&] { ++arrets; };
        o->redemarrer = [&] { ++redemarrages; };
        o->installer();
        EXPECT_EQ(tarvik::test::lire_texte(dossier / "tarvik"), build);
        struct stat s {};
        ASSERT_EQ(::stat((dossier / "tarvik").c_str(), &s), 0);
        EXPECT_EQ(s.st_mode & 0777, 0755u);
        EXPECT_EQ(arrets, 1);
        EXPECT_EQ(redemarrages, 1);
    }
    std::lock_guard v(pont->mutex_);
    ASSERT_FALSE(pont->evenements.empty());
    EXPECT_EQ(pont->evenements.front().first, "tarvik-version-ordinateur");
    // The state answered and every event carry the record's keys in its order.
    const std::vector<std::string> ordre{"etat", "version", "fait", "total", "message", "verifie_le_ms"};
    EXPECT_EQ(cles_json(ordinateur()->etat().dump()), ordre);
    for (const std::string& t : pont->textes_evenements) EXPECT_EQ(cles_json(t), ordre) << t;
}

TEST_F(Versions, AnUnsignedOrForeignSignedDocumentIsRefused) {
    for (const std::optional<std::string>& signature :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("pas une signature"),
          std::optional<std::string>(autres.signer(fichier_build))}) {
        offrir("0.2.0", signature);
        auto o = ordinateur();
        EXPECT_FALSE(o->verifier());
        EXPECT_EQ(o->etat()["etat"], "indisponible");
        EXPECT_EQ(o->etat()["version"], nullptr);
        EXPECT_THROW(o->telecharger(), Erreur);
    }
}

TEST_F(Versions, ABuildThatDoesNotMatchItsSignatureIsNeverInstalled) {
    offrir("0.2.0", cles.signer(fichier_build));
    build += "# ajouté en chemin\n";
    auto o = ordinateur();
    EXPECT_TRUE(o->verifier());
    EXPECT_THROW(o->telecharger(), Erreur);
    EXPECT_EQ(o->etat()["etat"], "echec");
    EXPECT_NE(o->etat()["message"].get<std::string>().find("signature"), std::string::npos);
    EXPECT_THROW(o->installer(), Erreur);
    EXPECT_EQ(tarvik::test::lire_texte(dossier / "tarvik"), "ancienne version");
}

TEST_F(Versions, ChecksFollowTheStateRules) {
    auto o = ordinateur();
    offrir("0.1.63", cles.signer(fichier_build));  // not newer
    EXPECT_TRUE(o->verifier());
    EXPECT_EQ(o->etat()["etat"], "a-jour");
    {
        std::lock_guard v(mutex);
        document.clear();  // 204: nothing newer
    }
    EXPECT_TRUE(o->verifier());
    EXPECT_EQ(o->etat()["etat"], "a-jour");

    offrir("0.2.0-rc.1", cles.signer(fichier_build));
    EXPECT_TRUE(o->verifier());
    EXPECT_EQ(o->etat()["etat"], "disponible");
    const auto verifie = o->etat()["verifie_le_ms"];
    {
        std::lock_guard v(mutex);
        document = "{pas du json";
    }
    EXPECT_FALSE(o->verifier());  // a failed check keeps the offered build
    EXPECT_EQ(o->etat()["etat"], "disponible");
    EXPECT_EQ(o->etat()["verifie_le_ms"], verifie);

    // Manual mode never asks the feed and emits nothing.
    auto manuel = ordinateur(false);
    const int avant = demandes;
    const std::size_t evenements = pont->evenements.size();
    EXPECT_TRUE(manuel->verifier());
    EXPECT_EQ(manuel->etat()["etat"], "manuelle");
    EXPECT_EQ(demandes, avant);
    EXPECT_EQ(pont->evenements.size(), evenements);
    EXPECT_THROW(manuel->telecharger(), Erreur);
}

TEST(Signature, MalformedKeysAndSignaturesAreErrors) {
    EXPECT_THROW(lire_cle_publique(""), Erreur);
    EXPECT_THROW(lire_cle_publique("untrusted comment: x\nRWQ=\n"), Erreur);
    EXPECT_THROW(lire_signature("untrusted comment: x\nabc\n"), Erreur);
}

}  // namespace
}  // namespace tarvik::app
