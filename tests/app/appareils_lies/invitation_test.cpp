// Inviting and joining: the invitation's JSON and link forms, the summary,
// the joining side against an inviting device (this program's own and
// python3-spake2's), accepting with and without the local data, and the QR
// code read back by a scanner.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <regex>

#include "app/appareils_lies/invitation.h"
#include "app/poste_radio/canal_prive.h"
#include "app/service_web/service_web.h"
#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/foyer/capture.h"
#include "radio/poste/chargement_poste.h"
#include "radio/reseau/appairage.h"
#include "radio/reseau/constantes.h"
#include "radio/reseau/datagrammes.h"
#include "tests/app/appareils_lies/liaison_essai.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/chemins.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::app {
namespace {

namespace fs = std::filesystem;
namespace reseau = radio::reseau;
using test::AppareilEssai;
using test::cle_essai;

struct Banc {
    // Registers the device's state with the bench, so that commands and direct checks share it.
    // banc stays declared before a because a's configuration is taken from it.
    Banc() { banc.etats.enregistrer(a.etat); }
    test::BancCommandes banc;
    AppareilEssai a{*banc.etats.chercher<reseau::ConfigReseau>()};
};

// Unpadded base64url, written here independently so that the links under test are not built by the
// code that reads them. Bits gather in r and leave six at a time, highest first. For "A"
// (01000001), 010000 gives Q, and the remaining 01 is filled up to 010000, again Q: "QQ".
std::string base64url(std::string_view texte) {
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string s;
    std::uint32_t r = 0;
    int bits = 0;
    // Read as unsigned: a negative char from an accented letter would be sign-extended and
    // overwrite the bits already gathered in r.
    for (const unsigned char o : texte) {
        r = r << 8 | o;
        bits += 8;
        while (bits >= 6) s.push_back(alphabet[(r >> (bits -= 6)) & 63]);
    }
    // Two or four bits can be left over; they are moved to the top of a last group and zeros fill
    // the rest. No "=" is added, as the link reader treats that character as the end of the
    // payload.
    if (bits > 0) s.push_back(alphabet[(r << (6 - bits)) & 63]);
    return s;
}

// The key is one byte repeated 32 times, so two test channels have the same key exactly when their
// octet is the same, whatever their names. The tests on replacing a channel rest on that.
radio::meshtastic::CanalPrive canal_essai(std::string nom, std::uint8_t octet) {
    radio::meshtastic::CanalPrive c;
    c.nom = std::move(nom);
    c.cle.assign(32, octet);
    c.preset = 0;
    return c;
}

std::string lien_canal(std::string nom = "Famille", std::uint8_t octet = 5) {
    return radio::meshtastic::ecrire_lien_canal(canal_essai(std::move(nom), octet));
}

std::string charge_foyer_json(std::uint8_t cle = 1) {
    // The exact text ecrire_charge must produce, down to the key order and the explicit null. It
    // serves both as input and as the expected output, so adding a space here would break the
    // comparisons.
    return R"({"role":"foyer","groupe":null,"foyer":")" + texte_cle_groupe(cle_essai(cle)) + R"(","de":"Salon"})";
}

// Gives the French text of an Erreur, or an empty string when nothing was thrown. An exception of
// another type is not caught and fails the calling test, so a library error that escapes the
// reader can't pass for an expected refusal.
std::string message(const std::function<void()>& f) {
    try {
        f();
    } catch (const Erreur& e) {
        return e.texte(Langue::francais);
    }
    return "";
}

TEST(ChargeLiaison, WrittenCompactWithNullsAndReadInEveryAcceptedForm) {
    Charge c{RoleInvitation::foyer, std::nullopt, texte_cle_groupe(cle_essai(1)), "Salon"};
    EXPECT_EQ(ecrire_charge(c), charge_foyer_json(1));

    const std::string cle = texte_cle_groupe(cle_essai(1));
    const std::string canal = lien_canal();
    // A row's error is compared as a prefix, so entries ending in a colon leave the detail open.
    // Accepted are the object, the array of four, a role written as an object with a null value,
    // and unknown keys. A repeated key is refused. In a group invitation an unreadable household
    // key is dropped, not refused, hence foyer = false there; a household invitation with the same
    // fault fails.
    const struct {
        std::string json;
        std::string erreur;  // empty: read
        RoleInvitation role = RoleInvitation::foyer;
        bool foyer = true;
    } cas[] = {
        {charge_foyer_json(1), ""},
        {R"(["foyer",null,")" + cle + R"(","Salon"])", ""},
        {R"(["foyer",null,")" + cle + R"("])", "invitation illisible: tableau de moins de quatre valeurs"},
        {R"({"role":{"foyer":null},"foyer":")" + cle + R"(","de":"Salon","plus":[1]})", ""},
        {R"({"groupe":null,"foyer":")" + cle + R"(","de":"Salon"})", "invitation illisible: « role » manquant"},
        {R"({"role":"foyer","role":"groupe","foyer":")" + cle + R"("})", "invitation illisible: "},
        {R"({"role":"groupe","groupe":")" + canal + R"(","foyer":"n'importe quoi","de":"Salon"})", "",
         RoleInvitation::groupe, false},
        {R"({"role":"groupe","foyer":")" + cle + R"("})", "Invitation au groupe sans canal."},
        {R"({"role":"foyer","groupe":"https://exemple.test/e/#AAAA","foyer":")" + cle + R"("})",
         "canal du groupe illisible: "},
        {R"({"role":"foyer","de":"Salon"})", "Invitation au foyer sans sa clé."},
        {R"({"role":"foyer","foyer":")" + base64url(std::string(31, 'k')) + R"("})", "Clé du foyer illisible."},
        {R"({"role":"foyer","foyer":")" + cle + R"(=","de":"Salon"})", "Clé du foyer illisible."},
        {R"({"role":"invite","foyer":")" + cle + R"("})", "invitation illisible: rôle inconnu"},
        {"{", "invitation illisible: "},
    };
    for (const auto& k : cas) {
        std::optional<Charge> lue;
        // If reading throws, lue stays empty; the fatal check on the message below therefore has
        // to come before lue is dereferenced.
        const std::string m = message([&] { lue = lire_charge(octets_de(k.json)); });
        if (k.erreur.empty()) {
            ASSERT_EQ(m, "") << k.json;
            EXPECT_EQ(lue->role, k.role) << k.json;
            EXPECT_EQ(lue->foyer.has_value(), k.foyer) << k.json;
        } else {
            EXPECT_TRUE(m.starts_with(k.erreur)) << k.json << " → " << m;
        }
    }
    // A sender name of 60 characters is cut to 40 on reading, the same limit as for this device's
    // own name, and does not make the invitation unreadable.
    const Charge longue = lire_charge(octets_de(R"({"role":"foyer","foyer":")" + cle + R"(","de":")" + std::string(60, 'x') + "\"}"));
    EXPECT_EQ(longue.de, std::string(40, 'x'));
}

TEST(LienLiaison, PrefixesVersionPayloadEndAndChannelLinks) {
    // The web address is a setting outside the bench, so the earlier value is kept here and put
    // back at the end for the tests that follow.
    const std::string precedente = adresse_service_web();
    definir_adresse_service_web("https://tarvik.exemple");
    const std::string charge = charge_foyer_json(2);
    // A link is a prefix, the version "1", a dot and the payload. The web form and the application
    // form differ only in the prefix.
    const std::string web = "https://tarvik.exemple/lier#1." + base64url(charge);
    const std::string appli = "tarvik://lier#1." + base64url(charge);
    const std::string canal = lien_canal("Voisins", 9);
    EXPECT_EQ(lien_liaison(lire_charge(octets_de(charge))), web) << "this device writes the web form";
    const struct {
        std::string texte;
        std::string erreur;  // empty: read
        RoleInvitation role = RoleInvitation::foyer;
    } cas[] = {
        {web, ""},
        {"  Rejoins-nous : " + web + " à ce soir !\n", ""},
        {appli + ".", ""},
        {appli + "=Zm9v", ""},
        {"tarvik://lier#2." + base64url(charge), "Lien de liaison d'une version plus récente de Tarvik : mettez Tarvik à jour."},
        {"tarvik://lier#1", "Lien de liaison d'une version plus récente de Tarvik : mettez Tarvik à jour."},
        {"https://tarvik.exemple/lier#", "Lien de liaison d'une version plus récente de Tarvik : mettez Tarvik à jour."},
        {"tarvik://lier#1.A", "Lien de liaison incomplet ou abîmé."},
        {web.substr(0, web.size() - 5), "Lien de liaison incomplet ou abîmé."},
        {"tarvik://lier#1.", "invitation illisible: "},
        {"A", "Ce n'est ni un lien de liaison Tarvik ni un lien de canal Meshtastic."},
        {"https://autre.exemple/lier#1." + base64url(charge), "Ce n'est ni un lien de liaison Tarvik ni un lien de canal Meshtastic."},
        {" " + canal + " ", "", RoleInvitation::groupe},
        {"\xff" + canal, "Ce n'est ni un lien de liaison Tarvik ni un lien de canal Meshtastic."},
    };
    for (const auto& k : cas) {
        std::optional<Charge> lue;
        const std::string m = message([&] { lue = lire_lien_liaison(k.texte); });
        if (k.erreur.empty()) {
            ASSERT_EQ(m, "") << k.texte;
            EXPECT_EQ(lue->role, k.role) << k.texte;
        } else {
            EXPECT_TRUE(m.starts_with(k.erreur)) << k.texte << " → " << m;
        }
    }
    // A plain channel link is taken as a group invitation with no sender and no household key. The
    // surrounding blanks are gone from the stored link, which must equal the canonical one.
    const Charge groupe = lire_lien_liaison(" " + canal + "\t");
    EXPECT_EQ(groupe.groupe, canal);
    EXPECT_EQ(groupe.de, "");
    EXPECT_FALSE(groupe.foyer);

    // Without a web address the application form is written instead, and it stays readable, so two
    // devices can still be linked.
    definir_adresse_service_web("");
    EXPECT_EQ(lien_liaison(lire_charge(octets_de(charge))), appli) << "a build without the web address";
    EXPECT_EQ(lire_lien_liaison(appli).de, "Salon");
    definir_adresse_service_web(precedente);
}

TEST(ApercuLiaison, SaysWhatAcceptingWouldChange) {
    Banc b;
    b.a.sql("INSERT INTO membres (prenom, categorie) VALUES ('Ada', 'adulte'), ('Lin', 'enfant')");
    // Called on the spot so that the database lock is released as soon as the count is taken,
    // before a command needs the same database.
    const auto lignes = [&] {
        const std::lock_guard v(b.a.foyer->verrou);
        return foyer::compter_lignes_synchro(b.a.foyer->connexion);
    }();
    ASSERT_GE(lignes, 2);

    auto r = b.banc.appeler("lire_lien_liaison", {{"lien", "tarvik://lier#1." + base64url(charge_foyer_json(3))}});
    ASSERT_FALSE(r.erreur) << *r.erreur;
    // lignes_locales announces how many rows are at stake when this device joins a household it
    // does not belong to.
    EXPECT_EQ(r.texte, R"({"role":"foyer","de":"Salon","groupe":null,"remplace_groupe":null,"deja_membre":false,"lignes_locales":)" +
                           std::to_string(lignes) + "}");

    // The rows are still there, but the link now bears the key this device already uses. Accepting
    // would put none of them at risk, so the count shown is 0.
    b.a.rejoindre(cle_essai(3));
    r = b.banc.appeler("lire_lien_liaison", {{"lien", "tarvik://lier#1." + base64url(charge_foyer_json(3))}});
    EXPECT_TRUE(r.resultat->at("deja_membre").get<bool>());
    EXPECT_EQ(r.resultat->at("lignes_locales"), 0);

    // A channel with another key replaces the one in force; the same key does not.
    const auto canal = std::make_shared<EtatCanalPrive>();
    // The channel in force has a key of bytes 1. A link with key 2 would replace it and names it
    // as "Ancien"; a link with key 1 under another name replaces nothing, since the key is
    // compared and not the name.
    canal->canal = canal_essai("Ancien", 1);
    b.banc.etats.enregistrer(canal);
    r = b.banc.appeler("lire_lien_liaison", {{"lien", lien_canal("Nouveau", 2)}});
    EXPECT_EQ(r.texte, R"({"role":"groupe","de":"","groupe":"Nouveau","remplace_groupe":"Ancien","deja_membre":false,"lignes_locales":0})");
    r = b.banc.appeler("lire_lien_liaison", {{"lien", lien_canal("Renomme", 1)}});
    EXPECT_TRUE(r.resultat->at("remplace_groupe").is_null());
    // Reading a link also stores it as the pending one, which accepter_liaison later takes. Each
    // reading overwrites the one before, so what is accepted is what was shown last.
    const std::lock_guard v(b.a.etat->verrou_en_attente);
    EXPECT_EQ(b.a.etat->en_attente->groupe, lien_canal("Renomme", 1)) << "the last link read is the pending one";
}

// A socket standing where the inviting device would, to see what arrives.
struct Ecoute {
    // Port 0 lets the system choose a free port, so tests running side by side do not collide;
    // adresse() then tells which one was given.
    reseau::Socket s = reseau::ouvrir_port_udp(*reseau::AdresseSocket::lire("127.0.0.1:0"));
    reseau::AdresseSocket adresse() const { return reseau::adresse_liee(s.fd()); }
    std::size_t recus() const { return reseau::recevoir_datagramme(s.fd()).size(); }
};

reseau::ConfigReseau vers(const reseau::AdresseSocket& cible) {
    auto c = reseau::config_reseau_essai();
    // A single destination replaces the configured ones, so the requests stay on the loopback and
    // each one arrives once, which the count of requests below depends on.
    c.destinations = {cible};
    return c;
}

TEST(RejoindreParNumero, BadNumbersAreRefusedBeforeAnyDatagramAndNoAnswerEndsAt12s) {
    Ecoute ecoute;
    test::BancCommandes banc;
    AppareilEssai b(vers(ecoute.adresse()));
    banc.etats.enregistrer(b.etat);
    // Too short, a letter among the digits, too long and empty. The number is checked before
    // anything is sent: the listener's count after the loop must still be 0.
    for (const char* numero : {"12345", "12345a", "1234567", ""}) {
        const auto r = banc.appeler("rejoindre_par_numero", {{"numero", numero}});
        ASSERT_TRUE(r.erreur) << numero;
        EXPECT_EQ(*r.erreur, "Le numéro de liaison compte 6 chiffres.") << numero;
    }
    EXPECT_EQ(ecoute.recus(), 0u);

    // Time is read on the device's own clock, the one the joining code waits on, and not on the
    // machine's.
    const auto debut = b.horloge.maintenant();
    // The space in the middle is accepted: the number is judged on its six digits, as people type
    // it in two groups of three.
    const auto r = banc.appeler("rejoindre_par_numero", {{"numero", "123 456"}});
    ASSERT_TRUE(r.erreur);
    EXPECT_EQ(*r.erreur, "Aucun appareil n'a répondu. Vérifiez que les deux appareils sont sur le même Wi-Fi et que "
                         "l'invitation est encore affichée : elle se ferme après 10 minutes, après 5 essais ou une "
                         "fois qu'un appareil l'a utilisée, et il faut alors en ouvrir une nouvelle.");
    const auto duree = std::chrono::duration_cast<std::chrono::milliseconds>(b.horloge.maintenant() - debut).count();
    // The search lasts 12 seconds, with 200 ms allowed for the last wait. Requests leave at 0,
    // 500, and so on up to 11 500, which is 23 intervals and so 24 requests; none is sent at 12
    // 000.
    EXPECT_GE(duree, 12'000);
    EXPECT_LT(duree, 12'200);
    // One request every 500 ms from 0 to 11 500.
    EXPECT_EQ(ecoute.recus(), 24u);
}

// The inviting side of the pairing, played by python3-spake2.
class Lancement {
public:
    // Runs a command and reads its output through a pipe. The object owns the stream, so copying
    // is forbidden: two owners would close it twice. The destructor waits for the child, so a test
    // that stops early on a failed check leaves no process behind. If popen fails, ligne() returns
    // an empty string and fin() returns -1.
    explicit Lancement(const std::string& commande) : flux_(::popen(commande.c_str(), "r")) {}
    Lancement(const Lancement&) = delete;
    Lancement& operator=(const Lancement&) = delete;
    ~Lancement() { fin(); }
    // Waits until the child has written a whole line or closed its output. An empty string can
    // mean a blank line or the end, so callers parse what they get instead of testing for the end.
    std::string ligne() {
        std::string s;
        for (int c; flux_ && (c = std::fgetc(flux_)) != EOF && c != '\n';) s += static_cast<char>(c);
        return s;
    }
    int fin() {
        if (!flux_) return code_;
        // Empties the pipe before closing: a child still writing could otherwise block on a full
        // pipe or be ended by a broken one, and its exit code would no longer tell how it went.
        while (std::fgetc(flux_) != EOF) {
        }
        const int statut = ::pclose(flux_);
        // Cleared so that the destructor's call after an explicit fin() returns the stored code
        // and does not close the stream again. A child ended by a signal has no exit code and
        // gives -1.
        flux_ = nullptr;
        code_ = WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
        return code_;
    }

private:
    FILE* flux_;
    int code_ = -1;
};

std::string hex(std::span<const std::uint8_t> o) {
    std::string s;
    char t[3];
    // Two digits a byte with a leading zero, so 15 becomes "0f"; the third place in t is for the
    // terminator.
    for (const auto x : o) {
        std::snprintf(t, sizeof t, "%02x", x);
        s += t;
    }
    return s;
}

TEST(RejoindreParNumero, Python3Spake2InvitesAndTheRightChargeComesBack) {
    // Checked first, so a missing module is reported as such and does not show up later as a
    // script that prints no port.
    ASSERT_EQ(tarvik::test::lancer(tarvik::test::programme_python() + " -c 'import spake2, cryptography' 2>&1").code, 0)
        << "python3-spake2 or python3-cryptography missing: run scripts/installer";
    const std::string charge = charge_foyer_json(4);
    // The script receives the program's own identities and label, in hexadecimal so that any byte
    // survives the command line. Both sides must use the same values, or the keys they derive
    // differ and the right number would be refused.
    const nlohmann::json p{{"mot", hex(reseau::lire_numero_liaison("271828").octets())},
                           {"identite_rejoint", hex(octets_de(reseau::identite_rejoint))},
                           {"identite_invite", hex(octets_de(reseau::identite_invite))},
                           {"libelle_liaison", hex(octets_de(reseau::libelle_liaison))},
                           {"charge", hex(octets_de(charge))}};
    const fs::path script = fs::path(tarvik::test::donnees_test()).parent_path() / "radio/reseau/pair_spake2.py";
    Lancement lui(tarvik::test::programme_python() + " " + tarvik::test::guillemets(script.string()) + " inviter " +
                  tarvik::test::guillemets(p.dump()));
    // The script's first line gives the port it listens on. Reading it also makes the test wait
    // until the script is ready; a missing field gives 0, which the next check refuses.
    const int port = nlohmann::json::parse(lui.ligne()).value("port", 0);
    ASSERT_NE(port, 0);

    test::BancCommandes banc;
    AppareilEssai b(vers(reseau::AdresseSocket::lire("127.0.0.1")->avec_port(static_cast<std::uint16_t>(port))));
    // No name is typed while joining here, so the call sign is what the inviting side must
    // receive.
    b.indicatif = "F4XYZ";
    banc.etats.enregistrer(b.etat);
    const auto r = banc.appeler("rejoindre_par_numero", {{"numero", "271 828"}});
    ASSERT_FALSE(r.erreur) << *r.erreur;
    EXPECT_EQ(r.resultat->at("role"), "foyer");
    EXPECT_EQ(r.resultat->at("de"), "Salon");
    // The second line gives the name received. It must be read before fin(), which throws away
    // whatever output remains.
    EXPECT_EQ(nlohmann::json::parse(lui.ligne()).value("nom", ""), "F4XYZ");
    EXPECT_EQ(lui.fin(), 0);
    const std::lock_guard v(b.etat->verrou_en_attente);
    ASSERT_TRUE(b.etat->en_attente);
    // Writing the pending invitation out again must give the very text the script was handed, so
    // nothing was lost or altered on the way.
    EXPECT_EQ(ecrire_charge(*b.etat->en_attente), charge);
}

// Two devices of this program on the loopback: A invites, B joins.
struct Paire {
    Paire() {
        banc_a.etats.enregistrer(a.etat);
        a.indicatif = "Salon";
        a.rejoindre(cle_essai(8), true, "Salon");
    }
    // Needs an open invitation on A, since it reads the port from it without checking. Every call
    // builds a new B, because a later invitation may listen on another port. The lock is held only
    // while the port is copied.
    void joindre_vers_a() {
        std::uint16_t port = 0;
        {
            const std::lock_guard v(a.etat->verrou_invitation);
            port = a.etat->invitation->port;
        }
        b = std::make_unique<AppareilEssai>(vers(reseau::AdresseSocket::lire("127.0.0.1")->avec_port(port)));
        b->indicatif = "Cuisine";
        banc_b = std::make_unique<test::BancCommandes>();
        banc_b->etats.enregistrer(b->etat);
    }
    std::string etat_invitation() { return banc_a.appeler("appareils_lies").resultat->at("invitation").value("etat", ""); }
    std::string attendre_fin_invitation() {
        // Polls for at most 500 × 10 ms, about 5 seconds, and then returns the state as it is. If
        // the invitation never ends, the caller's comparison fails showing "attente" and does not
        // hang.
        for (int i = 0; i < 500 && etat_invitation() == "attente"; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return etat_invitation();
    }
    test::BancCommandes banc_a;
    AppareilEssai a{*banc_a.etats.chercher<reseau::ConfigReseau>()};
    std::unique_ptr<AppareilEssai> b;
    std::unique_ptr<test::BancCommandes> banc_b;
};

TEST(InviterAppareil, WrongNumberThenRightOneLinksAndTheFifthWrongOneClosesIt) {
    Paire p;
    const auto vue = p.banc_a.appeler("inviter_appareil", {{"role", "foyer"}});
    ASSERT_FALSE(vue.erreur) << *vue.erreur;
    const auto inv = vue.resultat->at("invitation");
    const std::string numero = inv.at("numero");
    EXPECT_TRUE(std::regex_match(numero, std::regex("[0-9]{6}")));
    EXPECT_EQ(inv.at("etat"), "attente");
    // The test clock's wall time starts at 1 700 000 000 000 ms, and 600 000 ms are the
    // invitation's ten minutes.
    EXPECT_EQ(inv.at("expire"), 1'700'000'000'000 + 600'000);
    EXPECT_NE(inv.at("qr_svg").get<std::string>().find("<svg"), std::string::npos);
    EXPECT_EQ(lire_lien_liaison(inv.at("lien").get<std::string>()).foyer, texte_cle_groupe(cle_essai(8)));

    // Typed on the inviting device itself: refused at once, nothing spent.
    auto soi = p.banc_a.appeler("rejoindre_par_numero", {{"numero", numero.substr(0, 3) + " " + numero.substr(3)}});
    ASSERT_TRUE(soi.erreur);
    EXPECT_EQ(*soi.erreur, "C'est le numéro de l'invitation ouverte sur cet appareil : tapez-le sur l'appareil qui doit "
                           "rejoindre le foyer.");
    EXPECT_EQ(p.etat_invitation(), "attente");

    p.joindre_vers_a();
    // The number is drawn at random and could be 000000, in which case a fixed wrong number would
    // be the right one.
    const std::string faux = numero == "000000" ? "000001" : "000000";
    // After a first wrong answer the device goes on for 2 more seconds, in case another inviting
    // device on the network knows the number, and then gives up.
    const auto debut = p.b->horloge.maintenant();
    auto r = p.banc_b->appeler("rejoindre_par_numero", {{"numero", faux}});
    ASSERT_TRUE(r.erreur);
    EXPECT_EQ(*r.erreur, "Numéro incorrect. Après 5 essais, l'invitation se ferme : il faudra un nouveau numéro.");
    const auto duree = std::chrono::duration_cast<std::chrono::milliseconds>(p.b->horloge.maintenant() - debut).count();
    EXPECT_GE(duree, 2'000);
    EXPECT_LT(duree, 4'000) << "ended by the 2 s after the first wrong answer, not the 12 s";

    // The name typed while joining is the one the inviting device shows, and the one kept.
    r = p.banc_b->appeler("rejoindre_par_numero",
                          {{"numero", numero.substr(0, 3) + " " + numero.substr(3)}, {"nom", "  Atelier "}});
    ASSERT_FALSE(r.erreur) << *r.erreur;
    EXPECT_EQ(r.resultat->at("de"), "Salon");
    EXPECT_EQ(p.attendre_fin_invitation(), "liee");
    EXPECT_EQ(p.banc_a.appeler("appareils_lies").resultat->at("invitation").at("nom"), "Atelier");
    const auto lie = p.banc_b->appeler("accepter_liaison", {{"garderDonnees", true}});
    ASSERT_FALSE(lie.erreur) << *lie.erreur;
    EXPECT_EQ(lie.resultat->at("nom"), "Atelier");

    // A new invitation: four wrong numbers leave it open, the fifth closes
    // it, and the right number is then told why.
    ASSERT_FALSE(p.banc_a.appeler("inviter_appareil", {{"role", "foyer"}}).erreur);
    const std::string second = p.banc_a.appeler("appareils_lies").resultat->at("invitation").at("numero");
    // Builds B anew so that it points at the second invitation's port.
    p.joindre_vers_a();
    const std::string faux2 = second == "000000" ? "000001" : "000000";
    // Each call must cost one try and no more, although the device repeats its request while it
    // waits. If repeats were counted, the invitation would close before the fourth call was over.
    for (int i = 0; i < 4; ++i) {
        r = p.banc_b->appeler("rejoindre_par_numero", {{"numero", faux2}});
        ASSERT_TRUE(r.erreur);
        EXPECT_EQ(*r.erreur, "Numéro incorrect. Après 5 essais, l'invitation se ferme : il faudra un nouveau numéro.");
    }
    EXPECT_EQ(p.etat_invitation(), "attente");
    const std::string epuisee =
        "L'invitation est fermée après 5 essais avec un mauvais numéro. Ouvrez-en une nouvelle sur l'appareil qui "
        "invite : elle aura un autre numéro.";
    // The first of these is the fifth wrong number, 4 + 1, and is itself told that the invitation
    // has closed. The right number that follows gets the same answer: once the tries are used up,
    // knowing the number no longer helps.
    for (const std::string& numero : {faux2, second}) {
        r = p.banc_b->appeler("rejoindre_par_numero", {{"numero", numero}});
        ASSERT_TRUE(r.erreur) << numero;
        EXPECT_EQ(*r.erreur, epuisee) << numero;
    }
    EXPECT_EQ(p.attendre_fin_invitation(), "epuisee");
}

// A joining device of its own beside B, on the same inviting device.
std::unique_ptr<AppareilEssai> autre_appareil(Paire& p, std::unique_ptr<test::BancCommandes>& banc, std::string nom) {
    // Does for a further device what joindre_vers_a does for B, and has the same need for an open
    // invitation. The bench comes back through the reference parameter because the caller has to
    // keep both it and the device.
    std::uint16_t port = 0;
    {
        const std::lock_guard v(p.a.etat->verrou_invitation);
        port = p.a.etat->invitation->port;
    }
    auto c = std::make_unique<AppareilEssai>(vers(reseau::AdresseSocket::lire("127.0.0.1")->avec_port(port)));
    c->indicatif = std::move(nom);
    banc = std::make_unique<test::BancCommandes>();
    banc->etats.enregistrer(c->etat);
    return c;
}

const std::string invitation_utilisee =
    "L'invitation est fermée : un autre appareil l'a déjà utilisée, et elle ne sert qu'à un appareil. Ouvrez-en une "
    "nouvelle sur l'appareil qui invite.";

// Two devices type the right number at once: one gets in, the other is
// told the invitation was used, and the inviting device names the one.
TEST(InviterAppareil, TwoDevicesOnOneNumberAtOnceOneGetsInTheOtherIsTold) {
    Paire p;
    ASSERT_FALSE(p.banc_a.appeler("inviter_appareil", {{"role", "foyer"}}).erreur);
    const std::string numero = p.banc_a.appeler("appareils_lies").resultat->at("invitation").at("numero");
    p.joindre_vers_a();
    std::unique_ptr<test::BancCommandes> banc_c;
    const auto c = autre_appareil(p, banc_c, "Garage");

    // Each thread writes only its own answer, and both are read after the joins, so no lock is
    // needed.
    std::optional<test::Reponse> rb, rc;
    std::thread fb([&] { rb = p.banc_b->appeler("rejoindre_par_numero", {{"numero", numero}}); });
    std::thread fc([&] { rc = banc_c->appeler("rejoindre_par_numero", {{"numero", numero}}); });
    fb.join();
    fc.join();
    ASSERT_TRUE(rb && rc);
    // The two sides are whether each device succeeded, so they differ only when one got in and the
    // other did not. Which one wins depends on timing, and the checks below follow the outcome
    // instead of assuming it.
    ASSERT_NE(!rb->erreur, !rc->erreur) << "exactly one gets in";
    const auto& refus = rb->erreur ? rb : rc;
    EXPECT_EQ(*refus->erreur, invitation_utilisee);
    EXPECT_EQ(p.attendre_fin_invitation(), "liee");
    EXPECT_EQ(p.banc_a.appeler("appareils_lies").resultat->at("invitation").at("nom"), rb->erreur ? "Garage" : "Cuisine");
    // The one refused holds nothing to accept.
    const auto sans = (rb->erreur ? p.banc_b : banc_c)->appeler("accepter_liaison", {{"garderDonnees", true}});
    ASSERT_TRUE(sans.erreur);
    EXPECT_EQ(*sans.erreur, "Aucune invitation en attente.");
    // Later, it is told the same.
    const auto tard = (rb->erreur ? p.banc_b : banc_c)->appeler("rejoindre_par_numero", {{"numero", numero}});
    // The closed invitation still explains itself, so someone who tries again later does not get
    // the general "no device answered".
    ASSERT_TRUE(tard.erreur);
    EXPECT_EQ(*tard.erreur, invitation_utilisee);
}

// Requests that never name a device, malformed ones and foreign ones
// reach the invitation before the rightful device: it still gets in.
TEST(InviterAppareil, StrayDatagramsBeforeTheRightfulDeviceSpendNothing) {
    Paire p;
    ASSERT_FALSE(p.banc_a.appeler("inviter_appareil", {{"role", "foyer"}}).erreur);
    const std::string numero = p.banc_a.appeler("appareils_lies").resultat->at("invitation").at("numero");
    p.joindre_vers_a();
    const auto cible = p.b->etat->services.reseau.destinations.front();
    const reseau::Socket s = reseau::ouvrir_port_udp(*reseau::AdresseSocket::lire("127.0.0.1:0"));
    // Six requests, one more than the five tries allowed, so if a bare request cost a try the
    // invitation would be closed before B came. Odd ones use the right number and even ones
    // 000000; 2 and 5 carry a bad point.
    for (std::uint8_t n = 0; n < 6; ++n) {
        reseau::RejointAppairage r;
        // A different identifier each time makes the six look like separate devices, not one
        // device repeating itself.
        r.identifiant.fill(n);
        std::array<std::uint8_t, 32> graine{};
        graine.fill(static_cast<std::uint8_t>(n + 1));
        r.spake2 = reseau::demarrer_appairage_rejoint(reseau::lire_numero_liaison(n % 2 ? numero : "000000"), graine);
        Octets d = reseau::demande_appairage(r);
        // The point starts at byte 22 of the request; the 22 bytes before it stay intact, so the
        // datagram is still recognised as a request and is refused for its point only.
        if (n % 3 == 2) std::fill(d.begin() + 22, d.end(), 0);  // a point of small order
        reseau::envoyer_datagramme(s.fd(), cible, d);
        // The space after \x01 matters: a hexadecimal escape takes in all the hex digits that
        // follow it, so a letter such as "a" placed directly there would change the byte.
        reseau::envoyer_datagramme(s.fd(), cible, octets_de("ZQF\x01 une annonce d'un autre service"));
    }
    const auto r = p.banc_b->appeler("rejoindre_par_numero", {{"numero", numero}});
    ASSERT_FALSE(r.erreur) << *r.erreur;
    EXPECT_EQ(p.attendre_fin_invitation(), "liee");
    EXPECT_EQ(p.banc_a.appeler("appareils_lies").resultat->at("invitation").at("nom"), "Cuisine");
}

// Past its 10 minutes, the joining device is told the invitation expired.
TEST(InviterAppareil, AnExpiredInvitationSaysSoToTheJoiningDevice) {
    Paire p;
    ASSERT_FALSE(p.banc_a.appeler("inviter_appareil", {{"role", "foyer"}}).erreur);
    const std::string numero = p.banc_a.appeler("appareils_lies").resultat->at("invitation").at("numero");
    p.joindre_vers_a();
    // Only A's clock moves, since the inviting device alone decides when its invitation ends.
    // Exactly 600 000 ms already counts as expired.
    p.a.horloge.avancer(std::chrono::milliseconds(600'000));
    EXPECT_EQ(p.attendre_fin_invitation(), "expiree");
    // Asked after the end was seen on A, so the reason can only come from an invitation that still
    // answers once closed.
    const auto r = p.banc_b->appeler("rejoindre_par_numero", {{"numero", numero}});
    ASSERT_TRUE(r.erreur);
    EXPECT_EQ(*r.erreur, "L'invitation est fermée : ses 10 minutes sont passées. Ouvrez-en une nouvelle sur l'appareil "
                         "qui invite.");
}


TEST(InviterAppareil, AGroupInvitationNeedsAChannelAndATooLongOneFreesItsPort) {
    Banc b;
    // No private channel exists on this bench, so there is nothing a group invitation could hand
    // over.
    auto r = b.banc.appeler("inviter_appareil", {{"role", "groupe"}});
    ASSERT_TRUE(r.erreur);
    EXPECT_EQ(*r.erreur, "Créez d'abord le canal privé du groupe, ou invitez cet appareil comme membre du foyer.");

    // The real port, on a loopback address of this test's own.
    auto config = reseau::config_reseau_essai();
    config.liaison = *reseau::AdresseSocket::lire("127.48.87.1");
    config.port_liaison = reseau::port_liaison;
    test::BancCommandes banc;
    AppareilEssai a(config);
    banc.etats.enregistrer(a.etat);
    // The name is stored directly in the record and so escapes the 40-character cut of the naming
    // command. It travels in the invitation, where its 1200 bytes and some 90 more of JSON pass
    // what one datagram may hold.
    a.rejoindre(cle_essai(9), true, std::string(1200, 'n'));
    r = banc.appeler("inviter_appareil", {{"role", "foyer"}});
    ASSERT_TRUE(r.erreur);
    EXPECT_TRUE(std::regex_match(*r.erreur, std::regex("Invitation de 1[0-9]{3} octets, trop longue pour un datagramme\\.")))
        << *r.erreur;
    // The refusal must leave nothing half open: no invitation in the view, and the fixed port
    // released. Otherwise every later invitation on this device would fail to bind.
    EXPECT_TRUE(banc.appeler("appareils_lies").resultat->at("invitation").is_null());
    EXPECT_NO_THROW(reseau::ouvrir_port_udp(config.liaison.avec_port(reseau::port_liaison))) << "port free again";
}

TEST(AccepterLiaison, JoiningAnotherHouseholdErasesOrKeepsTheLocalData) {
    for (const bool garder : {false, true}) {
        Banc b;
        // Sync off, a name and another key: enough to tell what the switch replaces (the key),
        // what it keeps (the name) and what it turns on.
        b.a.rejoindre(cle_essai(10), false, "Bureau");
        b.a.sql("INSERT INTO membres (prenom, categorie) VALUES ('Ada', 'adulte')");
        ASSERT_FALSE(b.banc.appeler("lire_lien_liaison", {{"lien", "tarvik://lier#1." + base64url(charge_foyer_json(11))}}).erreur);
        const auto r = b.banc.appeler("accepter_liaison", {{"garderDonnees", garder}});
        ASSERT_FALSE(r.erreur) << *r.erreur;
        const auto groupe = groupe_courant(*b.a.etat);
        EXPECT_EQ(groupe->cle, texte_cle_groupe(cle_essai(11)));
        EXPECT_EQ(groupe->nom, "Bureau");
        EXPECT_TRUE(groupe->actif);
        EXPECT_EQ(b.a.compte("foyer-maj"), 1u);
        const std::lock_guard v(b.a.foyer->verrou);
        std::int64_t lignes = 0;
        for (const auto& t : foyer::schema::tables_synchro()) {
            // Asks first whether the table exists, because preparing a count on a missing table
            // would be an error. The name is bound as a value here, but has to be quoted as an
            // identifier in the next statement, where SQL takes no parameter.
            auto q = b.a.foyer->connexion.preparer("SELECT count(*) FROM sqlite_master WHERE type='table' AND name=?1");
            q.lier(1, std::string(t.nom));
            q.pas();
            if (q.entier(0) == 0) continue;
            auto c = b.a.foyer->connexion.preparer("SELECT count(*) FROM " + foyer::identifiant_sql(t.nom));
            c.pas();
            lignes += c.entier(0);
        }
        auto j = b.a.foyer->connexion.preparer("SELECT count(*) FROM journal");
        j.pas();
        EXPECT_EQ(j.entier(0) > 0, garder) << "the journal's rows go too";
        if (garder) {
            EXPECT_GE(lignes, 2);
        } else {
            EXPECT_EQ(lignes, 0);
            // The sync bookkeeping must go with the rows. Entries left there would still describe
            // the old household's rows to the new one.
            EXPECT_EQ(foyer::compter_lignes_synchro(b.a.foyer->connexion), 0);
        }
    }
}

TEST(AccepterLiaison, ALockedFolderLeavesDataRecordAndPendingLinkAsTheyWere) {
    Banc b;
    b.a.rejoindre(cle_essai(12), true, "Avant");
    b.a.sql("INSERT INTO membres (prenom, categorie) VALUES ('Ada', 'adulte')");
    ASSERT_FALSE(b.banc.appeler("lire_lien_liaison", {{"lien", "tarvik://lier#1." + base64url(charge_foyer_json(13))}}).erreur);
    b.a.foyer->installer_provisoire();
    EXPECT_EQ(*b.banc.appeler("accepter_liaison", {{"garderDonnees", false}}).erreur, chiffrement::message_verrouille);
    // The database installed here does not hold Ada, so she is inserted again; the check below
    // expects exactly one.
    b.a.foyer->installer(foyer::ouvrir_base_foyer());
    b.a.sql("INSERT INTO membres (prenom, categorie) VALUES ('Ada', 'adulte')");

    chiffrement::enregistrer_dossier_protege(b.a.dossier.chemin(), nullptr);
    auto r = b.banc.appeler("accepter_liaison", {{"garderDonnees", false}});
    ASSERT_TRUE(r.erreur);
    EXPECT_EQ(*r.erreur, chiffrement::message_verrouille);
    // Erasing must not begin before the record is known to be writable. Otherwise a refusal at the
    // end would leave the old household with its rows gone.
    EXPECT_EQ(b.a.prenoms(), std::vector<std::string>{"Ada"});
    EXPECT_EQ(groupe_courant(*b.a.etat)->cle, texte_cle_groupe(cle_essai(12)));
    {
        const std::lock_guard v(b.a.etat->verrou_en_attente);
        EXPECT_TRUE(b.a.etat->en_attente) << "the link is still there to accept once unlocked";
    }

    // The same folder registered with a key counts as unlocked. Accepting now works without
    // reading the link again, since the refusals left it pending.
    const Cle32 cle_dossier = cle_essai(40);
    chiffrement::enregistrer_dossier_protege(b.a.dossier.chemin(), &cle_dossier);
    r = b.banc.appeler("accepter_liaison", {{"garderDonnees", false}});
    ASSERT_FALSE(r.erreur) << *r.erreur;
    EXPECT_TRUE(b.a.prenoms().empty());
    EXPECT_EQ(groupe_courant(*b.a.etat)->cle, texte_cle_groupe(cle_essai(13)));
    // Success uses up the pending link, so accepting twice can't switch the household a second
    // time.
    EXPECT_EQ(*b.banc.appeler("accepter_liaison", {{"garderDonnees", true}}).erreur, "Aucune invitation en attente.");
}

// Thrown by the step hook: nothing after that step runs, as after a kill.
struct ArretBrutal {};

// Adds the sync bookkeeping to the rows of the synced tables that exist, so 0 means that neither
// data nor its trace is left.
std::int64_t lignes_foyer(AppareilEssai& a) {
    const std::lock_guard v(a.foyer->verrou);
    std::int64_t lignes = foyer::compter_lignes_synchro(a.foyer->connexion);
    for (const auto& t : foyer::schema::tables_synchro()) {
        auto q = a.foyer->connexion.preparer("SELECT count(*) FROM sqlite_master WHERE type='table' AND name=?1");
        q.lier(1, std::string(t.nom));
        q.pas();
        if (q.entier(0) == 0) continue;
        auto c = a.foyer->connexion.preparer("SELECT count(*) FROM " + foyer::identifiant_sql(t.nom));
        c.pas();
        lignes += c.entier(0);
    }
    return lignes;
}

TEST(AccepterLiaison, AKillAtAnyStepOfTheSwitchLeavesTheOldHouseholdWithItsRowsOrTheNewOneWithout) {
    const auto preparer = [](Banc& b) {
        b.a.rejoindre(cle_essai(15), true, "Cuisine");
        b.a.sql("INSERT INTO membres (prenom, categorie) VALUES ('Ada', 'adulte')");
        ASSERT_FALSE(
            b.banc.appeler("lire_lien_liaison", {{"lien", "tarvik://lier#1." + base64url(charge_foyer_json(16))}}).erreur);
    };
    // The invitation used here has no channel, so the step that would store one has nothing to do.
    const auto sans_canal = [](const std::string&) {};
    std::vector<std::string> etapes;
    {
        Banc b;
        preparer(b);
        // A first full run writes down the name of each step as it passes. The loop below then
        // stops at every one of them, so a step added later is covered without touching this test.
        b.a.etat->services.etape = [&](std::string_view e) { etapes.emplace_back(e); };
        accepter_liaison(*b.a.etat, false, sans_canal);
    }
    // With no steps recorded the loop would not run and the test would pass without checking
    // anything.
    ASSERT_FALSE(etapes.empty());
    for (const std::string& etape : etapes) {
        SCOPED_TRACE(etape);
        Banc b;
        preparer(b);
        b.a.etat->services.etape = [&](std::string_view e) {
            if (e == etape) throw ArretBrutal{};
        };
        EXPECT_THROW(accepter_liaison(*b.a.etat, false, sans_canal), ArretBrutal);
        // The exception leaves the old state alive in this process, unlike a real kill. Its
        // service is stopped before a second state is loaded on the same folder and database.
        arreter_liaison_foyer(*b.a.etat);

        // The next start, on the same folder and database.
        const auto reprise = charger_etat_liaison(b.a.dossier.chemin(), ServicesLiaison{b.a.foyer});
        const auto groupe = groupe_courant(*reprise);
        ASSERT_TRUE(groupe);
        const bool nouveau = groupe->cle == texte_cle_groupe(cle_essai(16));
        EXPECT_TRUE(nouveau || groupe->cle == texte_cle_groupe(cle_essai(15)));
        // The two sides must agree at every step: new key with no rows, or old key with rows. The
        // new key with rows would send the old household's data to the new one; the old key
        // without rows would be a loss.
        EXPECT_EQ(lignes_foyer(b.a) == 0, nouveau) << "a new household never gets the old rows";
        if (nouveau) EXPECT_EQ(groupe->nom, "Cuisine");
        // The file must agree with the state just loaded, so that the start after this one comes
        // to the same household.
        EXPECT_EQ(radio::lire_groupe_appareils(b.a.dossier.chemin() / "radio" / "foyer.json")->cle, groupe->cle);
    }
}

TEST(AccepterLiaison, TheSameHouseholdOnlySwitchesSyncOn) {
    Banc b;
    b.a.rejoindre(cle_essai(14), false, "Garage");
    b.a.sql("INSERT INTO membres (prenom, categorie) VALUES ('Ada', 'adulte')");
    ASSERT_FALSE(b.banc.appeler("lire_lien_liaison", {{"lien", "tarvik://lier#1." + base64url(charge_foyer_json(14))}}).erreur);
    // The answer asks for the data to be erased, yet the link bears the key already in use. There
    // is no switch, so Ada stays and only sync is turned on.
    ASSERT_FALSE(b.banc.appeler("accepter_liaison", {{"garderDonnees", false}}).erreur);
    EXPECT_TRUE(groupe_courant(*b.a.etat)->actif);
    EXPECT_EQ(b.a.prenoms(), std::vector<std::string>{"Ada"});
}

// The width the pixel rule gives for the symbol qrencode makes of the same text.
int largeur_attendue(const std::string& texte, const fs::path& dossier) {
    const fs::path f = dossier / "texte.txt";
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before qrencode reads it.
    std::ofstream(f) << texte;
    // With no margin, the ASCII output has one line for each row of modules, so counting line ends
    // gives the side of the symbol. The correction level M has to match the one the program uses,
    // as another level could need a larger symbol.
    const auto s = tarvik::test::lancer("qrencode -l M -m 0 -t ASCII -r " + tarvik::test::guillemets(f.string()));
    const int modules = static_cast<int>(std::count(s.texte.begin(), s.texte.end(), '\n'));
    // Four empty modules on each side make 8 more. The module size is 240 / n rounded up: for 41
    // modules, n = 49, (240 + 48) / 49 = 5 pixels, and the width is 245. Rounding up keeps the
    // picture from being narrower than 240.
    const int n = modules + 8;
    const int pixel = std::max(1, (240 + n - 1) / n);
    return pixel * n;
}

TEST(InviterAppareil, TheQrCodeScansBackToTheLinkAtThePixelRulesWidth) {
    // The tools are looked for first, so one that is missing is named with the way to install it.
    for (const char* outil : {"rsvg-convert", "zbarimg", "qrencode"})
        ASSERT_EQ(tarvik::test::lancer(std::string("command -v ") + outil + " >/dev/null").code, 0) << outil << ": run scripts/installer";
    Banc b;
    b.a.rejoindre(cle_essai(15), true, "Salon");
    const auto vue = b.banc.appeler("inviter_appareil", {{"role", "foyer"}});
    ASSERT_FALSE(vue.erreur) << *vue.erreur;
    const std::string lien = vue.resultat->at("invitation").at("lien");
    const std::string svg = vue.resultat->at("invitation").at("qr_svg");
    tarvik::test::DossierTemporaire d;
    std::ofstream(d.chemin() / "qr.svg") << svg;
    ASSERT_EQ(tarvik::test::lancer("rsvg-convert -o " + tarvik::test::guillemets((d.chemin() / "qr.png").string()) + " " +
                           tarvik::test::guillemets((d.chemin() / "qr.svg").string()))
                  .code,
              0);
    const auto lu = tarvik::test::lancer("zbarimg -q --raw " + tarvik::test::guillemets((d.chemin() / "qr.png").string()));
    // zbarimg ends each code it reads with a line feed, hence the one added to the link. Equality
    // also shows that exactly one code was found.
    EXPECT_EQ(lu.texte, lien + "\n");
    std::ifstream png(d.chemin() / "qr.png", std::ios::binary);
    std::array<unsigned char, 24> entete{};
    png.read(reinterpret_cast<char*>(entete.data()), entete.size());
    // In a PNG the width is a big-endian number at bytes 16 to 19, after the 8-byte signature and
    // the length and type of the first chunk. A width of 245 reads as 0, 0, 0, 245.
    const int largeur = entete[16] << 24 | entete[17] << 16 | entete[18] << 8 | entete[19];
    EXPECT_EQ(largeur, largeur_attendue(lien, d.chemin()));
    EXPECT_GE(largeur, 240);
}

}  // namespace
}  // namespace tarvik::app
