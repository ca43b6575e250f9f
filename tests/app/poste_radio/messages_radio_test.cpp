// Sending over the radio station from the interface's commands: the checks
// of a text, a status and an SOS, the numbers, ids and power byte they
// carry, their bytes against an encoder written in Python from the table of
// the message kinds, the hand-over to the station and its refusals, and the
// erasure mark.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>

#include "app/chemins/chemins.h"
#include "app/parametres/etat_parametres.h"
#include "app/poste_radio/connexion_poste.h"
#include "app/poste_radio/etat_radio.h"
#include "app/poste_radio/messages_radio.h"
#include "moteur/commun/horloge.h"
#include "radio/poste/fichiers_poste.h"
#include "radio/poste/json_poste.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::app {
namespace {

using nlohmann::json;
namespace rp = radio::poste;
// Calls the sending commands by name and reads what they hand to the station from the other end of
// its channel, with no real station running. `brancher` puts the emitter into the shared state and
// keeps the receiver; a command then records a message and sends an order, which `ordre` takes
// off. Until `brancher` is called, commands find no station. Two locks are in play: `verrou_poste`
// around the station itself and `verrou` around its status and messages. The last test encodes the
// same inputs with a Python script and compares the bytes.
constexpr std::uint32_t tous = 0xFFFFFFFF;

// One shape for the two sending orders: `id` is filled from `EnvoyerSuivi` and stays empty for
// `Envoyer`.
struct Ordre {
    std::uint32_t destination = 0;
    std::optional<std::uint64_t> id;
    radio::MessageAir message;
};

// Members are built in declaration order, and this order matters: `dossier` comes first because
// the settings paths derive from it. The constructor body then points the radio folder into the
// same temporary tree.
class MessagesRadio : public ::testing::Test {
protected:
    MessagesRadio() {
        radio->dossier_radio = dossier.chemin() / "donnees/radio";
        charger_parametres(*parametres);  // the personal settings (the fixed position) open
        // The bench receives the same shared pointers the fixture keeps, so a state changed by a
        // test is the one the commands see.
        banc.etats.enregistrer(parametres);
        banc.etats.enregistrer(radio);
        banc.etats.enregistrer(std::make_shared<Chemins>(Chemins{dossier.chemin(), dossier.chemin() / "donnees"}));
    }

    // A running station of the test's own: the orders sent reach `ordres`.
    void brancher() {
        auto [emetteur, recepteur] = rp::canal_ordres<rp::OrdrePoste>();
        std::lock_guard verrou(radio->verrou_poste);
        // The thread is default-constructed: nothing runs, and it needs no join. The flag is
        // false, meaning the station has not finished; a test sets it to true to simulate the end.
        radio->poste.emplace(PosteEnMarche{emetteur, std::thread(), std::make_shared<std::atomic<bool>>(false)});
        // The receiver must stay alive for sends to succeed; resetting `ordres` is how a test
        // closes the channel.
        ordres.emplace(std::move(recepteur));
    }
    std::optional<Ordre> ordre() {
        if (!ordres) return std::nullopt;
        // Takes one order at most and does not wait, so a call right after a command gives that
        // command's order, or nothing if it sent none.
        const auto o = ordres->essayer();
        if (!o) return std::nullopt;
        if (const auto* e = std::get_if<rp::EnvoyerSuivi>(&*o)) return Ordre{e->destination, e->id, e->message};
        if (const auto* e = std::get_if<rp::Envoyer>(&*o)) return Ordre{e->destination, std::nullopt, e->message};
        return std::nullopt;
    }
    void position_fixe(std::optional<double> lat, std::optional<double> lon) {
        // Starts from the current settings and changes the two coordinates only, so the other
        // settings are saved back as they were. Either one may be left empty to make half a
        // position.
        Parametres p = parametres_courants(*parametres);
        p.messagerie.latitude = lat;
        p.messagerie.longitude = lon;
        enregistrer_reglages(*parametres, p);
    }
    std::optional<std::string> appeler(const std::string& nom, const json& arguments) {
        return banc.appeler(nom, arguments).erreur;
    }
    std::vector<MessageRadio> messages() {
        // Returns a copy made under the lock, which a test can go on reading while later commands
        // add to the list.
        std::lock_guard verrou(radio->verrou);
        return radio->statut.messages;
    }
    std::string fichier_messages() { return tarvik::test::lire_texte(radio->dossier_radio / "messages.jsonl"); }

    tarvik::test::DossierTemporaire dossier;
    std::shared_ptr<EtatParametres> parametres = std::make_shared<EtatParametres>(
        dossier.chemin() / "parametres.json", dossier.chemin() / "parametres-personnels.json", Parametres::par_defaut());
    std::shared_ptr<EtatRadio> radio = std::make_shared<EtatRadio>();
    std::optional<rp::RecepteurPoste> ordres;
    test::BancCommandes banc;
};

TEST_F(MessagesRadio, TextsAreTrimmedCountedInCharactersAndAddressed) {
    brancher();
    // Exactly 400 characters but 602 bytes: 199 "a", 199 "é" of two bytes, an emoji of four and
    // "!". Counting bytes would refuse it.
    std::string quatre_cents;
    for (int i = 0; i < 398; ++i) quatre_cents += i % 2 ? "é" : "a";
    quatre_cents += "😀!";
    const struct {
        json arguments;
        std::optional<std::string> erreur;
        std::uint32_t destination;
        bool direct;
        std::string texte;
    } cas[] = {
        {{{"texte", " \n\t" + quatre_cents + "\u2003\n"}}, std::nullopt, tous, false, quatre_cents},
        {{{"texte", quatre_cents + "x"}}, "Message trop long pour la radio : 400 caractères au plus.", 0, false, ""},
        {{{"texte", " \n \t\r\n\u00a0\u3000"}}, "Le message est vide.", 0, false, ""},
        {{{"texte", ""}, {"vers", 9}}, "Le message est vide.", 0, false, ""},
        {{{"texte", "à tous"}, {"vers", nullptr}}, std::nullopt, tous, false, "à tous"},
        {{{"texte", "à tous"}, {"vers", 4294967295u}}, std::nullopt, tous, false, "à tous"},
        {{{"texte", "  à toi  "}, {"vers", 0x0000ab12}}, std::nullopt, 0x0000ab12, true, "à toi"},
        {{{"texte", "zéro"}, {"vers", 0}}, std::nullopt, 0, true, "zéro"},
    };
    std::uint16_t numero = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.arguments.dump());
        EXPECT_EQ(appeler("envoyer_texte_radio", c.arguments), c.erreur);
        // Read before looking at the expected error, so that an order sent by a refused command is
        // caught here and not taken for the next one's.
        const auto o = ordre();
        if (c.erreur) {
            EXPECT_FALSE(o);
            continue;
        }
        ASSERT_TRUE(o);
        EXPECT_EQ(o->destination, c.destination);
        // Advances for accepted texts alone: a text refused for its length or emptiness must not
        // use up a number.
        ++numero;
        if (c.direct)
            EXPECT_EQ(o->message, radio::MessageAir(radio::TexteDirect{numero, c.texte}));
        else
            EXPECT_EQ(o->message, radio::MessageAir(radio::TexteGroupe{numero, c.texte}));
        const MessageRadio m = messages().back();
        // The order carries the id of the record just added, which ties the two together.
        EXPECT_EQ(o->id, m.id);
        EXPECT_EQ(m.vers, c.destination);
        EXPECT_EQ(m.genre, "texte");
        EXPECT_EQ(m.texte, c.texte);
        EXPECT_EQ(m.numero, numero);
        EXPECT_EQ(m.etat, "en-attente");
        // A message sent from here is already read, although `lu` is false by default.
        EXPECT_TRUE(m.lu);
        EXPECT_FALSE(m.position);
    }
    EXPECT_EQ(appeler("envoyer_texte_radio", {{"texte", "x"}, {"vers", -1}}),
              "Commande envoyer_texte_radio : argument « vers » invalide (entier attendu).");
}

TEST_F(MessagesRadio, TextNumbersWrapAndIdsOnlyGrow) {
    brancher();
    {
        std::lock_guard verrou(radio->verrou);
        // The number is 16 bits wide and is raised before use: 65534 gives 65535, then 0, then 1.
        radio->statut.compteur_texte = 65534;
        radio->statut.noeud = 0x1234;
    }
    for (int i = 0; i < 3; ++i) ASSERT_EQ(appeler("envoyer_texte_radio", {{"texte", "vite"}}), std::nullopt);
    const auto liste = messages();
    ASSERT_EQ(liste.size(), 3u);
    EXPECT_EQ(liste[0].numero, 65535);
    EXPECT_EQ(liste[1].numero, 0);
    EXPECT_EQ(liste[2].numero, 1);
    // Three calls in a row can fall within the same millisecond, yet each id must still be greater
    // than the one before.
    for (std::size_t i = 1; i < liste.size(); ++i) EXPECT_GT(liste[i].id, liste[i - 1].id);
    EXPECT_EQ(liste[0].de, 0x1234u);
    EXPECT_EQ(fichier_messages(), radio::ecrire_message_radio(liste[0]) + "\n" + radio::ecrire_message_radio(liste[1]) +
                                      "\n" + radio::ecrire_message_radio(liste[2]) + "\n")
        << "saved at each hand-over";
}

TEST_F(MessagesRadio, StatusesAndSosCheckTheirCodeAndTheirPosition) {
    brancher();
    // Codes 1 to 10 are the valid ones, so 0 and 11 sit just outside each end, and 255 is the
    // largest value that still fits a byte.
    for (const int code : {0, 11, 255}) {
        EXPECT_EQ(appeler("envoyer_statut_radio", {{"code", code}}), "statut inconnu : " + std::to_string(code));
        EXPECT_EQ(appeler("envoyer_sos_radio", {{"code", code}}), "statut inconnu : " + std::to_string(code));
    }
    EXPECT_TRUE(appeler("envoyer_statut_radio", {{"code", 256}})) << "not a byte: the command layer refuses it";
    // The code is valid here; it is the missing position that stops an SOS. A status goes out
    // without one, as shown further down.
    EXPECT_EQ(appeler("envoyer_sos_radio", {{"code", 6}}), sos_sans_position);
    position_fixe(48.8566, std::nullopt);
    EXPECT_EQ(appeler("envoyer_sos_radio", {{"code", 6}}), sos_sans_position) << "a fixed position needs both";
    // Covers all the calls above at once: none of them sent an order or left a record.
    EXPECT_FALSE(ordre());
    EXPECT_TRUE(messages().empty());

    ASSERT_EQ(appeler("envoyer_statut_radio", {{"code", 2}}), std::nullopt);
    auto o = ordre();
    ASSERT_TRUE(o);
    // The first byte is the kind and the second the code; nothing follows when there is no
    // position.
    EXPECT_EQ(radio::encoder_message_radio(o->message), (radio::Octets{2, 2})) << "the code alone";
    EXPECT_FALSE(messages().back().position);
    EXPECT_EQ(messages().back().texte, "En route");

    position_fixe(48.8566, 2.3522);
    ASSERT_EQ(appeler("envoyer_sos_radio", {{"code", 6}}), std::nullopt);
    o = ordre();
    ASSERT_TRUE(o);
    const auto& sos = std::get<radio::Sos>(o->message);
    // Degrees times ten million: 48.8566 becomes 488,566,000. The record checked below keeps the
    // plain degrees instead.
    EXPECT_EQ(sos.position.latitude, 488566000);
    EXPECT_EQ(sos.position.longitude, 23522000);
    EXPECT_EQ(sos.position.altitude, 0) << "the fixed position has no altitude";
    EXPECT_EQ(sos.position.batterie, 255) << "no power report";
    const MessageRadio m = messages().back();
    EXPECT_EQ(m.genre, "sos");
    EXPECT_EQ(m.texte, "Besoin de soins");
    EXPECT_EQ(m.position, (std::array<double, 2>{48.8566, 2.3522}));
    EXPECT_EQ(m.vers, tous);
    // Numbers belong to texts; an SOS leaves the field empty.
    EXPECT_FALSE(m.numero);
}

TEST_F(MessagesRadio, ThePowerByteAndTheAirPosition) {
    StatutPoste s;
    EXPECT_EQ(octet_puissance(s), 255);
    s.batterie_module = BatterieModule{.charge = 80, .secteur = true};
    // A power report alone is not enough: without a connection the byte stays at 255, unknown.
    EXPECT_EQ(octet_puissance(s), 255) << "not connected";
    s.connecte = true;
    // 101 lies just above the highest percentage, so it cannot be confused with a level. It wins
    // over the 80 still in the record.
    EXPECT_EQ(octet_puissance(s), 101) << "external power, whatever the level";
    s.batterie_module->secteur = false;
    EXPECT_EQ(octet_puissance(s), 80);
    s.batterie_module->charge.reset();
    // Connected but without a level gives 255, the same as having no report at all.
    EXPECT_EQ(octet_puissance(s), 255);
    s.batterie_module.reset();
    EXPECT_EQ(octet_puissance(s), 255);

    // The first two rows test rounding: 0.00000005 degrees is half a unit and gives 1,
    // 0.00000004999 gives 0, and 2.5 m gives 3 with -2.5 giving -3. Times are cut to whole
    // seconds, so 1999 ms is 1, and a negative time gives 0.
    const struct {
        double lat, lon;
        std::optional<double> alt;
        std::int64_t ms;
        std::int32_t lat_i, lon_i, alt_i;
        std::uint32_t temps;
    } cas[] = {
        {0.00000005, -0.00000005, 2.5, 1999, 1, -1, 3, 1},
        {0.00000004999, -0.00000025, -2.5, -5, 0, -3, -3, 0},
        {90, -180, std::nullopt, 1700000000999, 900000000, -1800000000, 0, 1700000000},
        {1000, -1000, 1e12, 0, 2147483647, -2147483648, 2147483647, 0},
        {NAN, 1, -1e12, 4294967296000LL * 2, 0, 10000000, -2147483648, 4294967295u},
    };
    for (const auto& c : cas) {
        // The last two rows test the limits: 1000 degrees would be 10,000,000,000 units, so it
        // stops at the 32-bit maximum. NaN becomes 0, and a time of 8,589,934,592 seconds stops at
        // 4,294,967,295.
        const radio::PositionAir p = position_air({c.lat, c.lon, c.alt}, c.ms, 42);
        EXPECT_EQ(p.latitude, c.lat_i) << c.lat;
        EXPECT_EQ(p.longitude, c.lon_i) << c.lon;
        EXPECT_EQ(p.altitude, c.alt_i);
        EXPECT_EQ(p.temps, c.temps);
        EXPECT_EQ(p.batterie, 42);
    }
}

// The licensed-mode rule, the station's absence and the closed channel.
TEST_F(MessagesRadio, HandOverRefusalsLeaveTheListAsTheFilesSay) {
    EXPECT_EQ(appeler("envoyer_texte_radio", {{"texte", "personne"}}), "Le poste radio n'est pas connecté.");
    {
        std::lock_guard verrou(radio->verrou);
        EXPECT_EQ(radio->statut.compteur_texte, 1) << "the number went before the hand-over";
    }
    brancher();
    // Gives the SOS below its position; otherwise it would be refused for that reason and say
    // nothing about the licensed mode.
    position_fixe(45.0, 5.0);
    {
        std::lock_guard verrou(radio->verrou);
        radio->statut.mode_licencie = ModeLicencie::oui;
    }
    // In licensed mode with Wi-Fi off the text is refused, but the status and the SOS still go
    // out. Turning Wi-Fi on is enough for the text to be accepted.
    radio->wifi = false;
    EXPECT_EQ(appeler("envoyer_texte_radio", {{"texte", "en clair ?"}}), rp::message_radioamateur_non_emis);
    EXPECT_TRUE(messages().empty()) << "nothing recorded";
    EXPECT_EQ(appeler("envoyer_statut_radio", {{"code", 1}}), std::nullopt);
    EXPECT_EQ(appeler("envoyer_sos_radio", {{"code", 7}}), std::nullopt);
    radio->wifi = true;
    EXPECT_EQ(appeler("envoyer_texte_radio", {{"texte", "par le Wi-Fi"}}), std::nullopt);
    ASSERT_EQ(messages().size(), 3u);
    // Kept from before the break, so the file can be compared after a failed send.
    const std::string sauve = fichier_messages();

    ordres.reset();  // the loop no longer reads its channel
    EXPECT_EQ(appeler("envoyer_texte_radio", {{"texte", "perdu"}}), "Le poste radio ne répond plus.")
        << "the sentence alone, without the channel's own cause";
    EXPECT_EQ(messages().size(), 3u) << "the record nobody will send is taken back";
    EXPECT_EQ(fichier_messages(), sauve) << "the files are not rewritten";

    {
        // The station object is still there, but its flag says it has finished, so it counts as
        // absent. The sentence differs from the one for a closed channel, although the channel is
        // closed too.
        std::lock_guard verrou(radio->verrou_poste);
        *radio->poste->fini = true;
    }
    EXPECT_EQ(appeler("envoyer_sos_radio", {{"code", 7}}), "Le poste radio n'est pas connecté.");
}

TEST_F(MessagesRadio, TheErasureMarkIsCompactAndItsFailureIsDropped) {
    // Neither this folder nor its parent has been made by the test: the call has to create them.
    const fs::path d = radio->dossier_radio / "sous";
    // Fixes the mask so that the permissions checked below do not depend on the machine, then
    // restores it at once because it applies to the whole process.
    const mode_t masque = ::umask(022);
    noter_effacement_radio(d, 1700000000123);
    ::umask(masque);
    EXPECT_EQ(tarvik::test::lire_texte(d / "effacement.json"), R"({"le_ms":1700000000123})");
    EXPECT_FALSE(fs::exists(d / "effacement.provisoire"));
    // Read and write for everyone (0666) less the mask 022 gives 0644.
    EXPECT_EQ(fs::status(d / "effacement.json").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    // A second mark replaces the first one; nothing is appended.
    noter_effacement_radio(d, 5);
    EXPECT_EQ(tarvik::test::lire_texte(d / "effacement.json"), R"({"le_ms":5})");
    // A plain file stands where the folder should be, so nothing can be created under it. The call
    // must swallow that failure and leave the file as it was.
    const fs::path fichier = dossier.ecrire("pas-un-dossier", "x");
    EXPECT_NO_THROW(noter_effacement_radio(fichier, 6));
    EXPECT_EQ(tarvik::test::lire_texte(fichier), "x");
}

// The bytes of kinds 2, 3, 9 and 11 as the commands build them, against an
// encoder written here in Python from the table of the message kinds.
TEST_F(MessagesRadio, TheMessagesBytesMatchAnEncoderWrittenApart) {
    tarvik::test::exiger_python_cryptography();
    brancher();
    {
        std::lock_guard verrou(radio->verrou);
        radio->statut.connecte = true;
        // The script repeats this 64, and the starting number 299 below, as its own constants:
        // change them together.
        radio->statut.batterie_module = BatterieModule{.charge = 64, .secteur = false};
        // The first text gets number 300, which no longer fits seven bits and takes two varint
        // bytes, AC 02.
        radio->statut.compteur_texte = 299;
    }
    struct Envoi {
        std::string commande;
        json arguments;
        std::optional<std::pair<double, double>> position;
    };
    // The order of the rows matters. A fixed position stays in the settings once set, so the
    // status without one must come first.
    const Envoi envois[] = {
        {"envoyer_statut_radio", {{"code", 3}}, std::nullopt},
        {"envoyer_statut_radio", {{"code", 10}}, std::pair{-33.86880005, 151.20929995}},
        {"envoyer_sos_radio", {{"code", 8}}, std::pair{48.85660004, -2.35220006}},
        {"envoyer_texte_radio", {{"texte", "Rendez-vous à 18 h 😀"}, {"vers", 0x00ab12cd}}, std::nullopt},
        {"envoyer_texte_radio", {{"texte", "Tout le monde à l'abri"}}, std::nullopt},
    };
    std::string lignes;
    std::vector<radio::Octets> octets;
    for (const Envoi& e : envois) {
        if (e.position) position_fixe(e.position->first, e.position->second);
        // The message is stamped from the system clock during the call, so its time can only be
        // bounded by readings taken before and after it, in whole seconds.
        const auto avant = horloge_systeme().maintenant_ms() / 1000;
        ASSERT_EQ(appeler(e.commande, e.arguments), std::nullopt) << e.commande;
        const auto apres = horloge_systeme().maintenant_ms() / 1000;
        const auto o = ordre();
        ASSERT_TRUE(o);
        octets.push_back(radio::encoder_message_radio(o->message));
        json l = {{"genre", e.commande}, {"arguments", e.arguments}};
        // The script gets the raw degrees, so its own rounding is compared as well: -2.35220006 is
        // -23,522,000.6 units and becomes -23,522,001.
        if (e.position) l["position"] = {e.position->first, e.position->second};
        std::uint32_t temps = 0;
        if (const auto* s = std::get_if<radio::Statut>(&o->message); s && s->position) temps = s->position->temps;
        if (const auto* s = std::get_if<radio::Sos>(&o->message)) temps = s->position.temps;
        if (e.position) {
            EXPECT_GE(temps, avant);
            EXPECT_LE(temps, apres);
        }
        // The script needs the time actually stamped to produce the same bytes. It stays 0,
        // unused, when there is no position.
        l["temps"] = temps;
        lignes += l.dump() + "\n";
    }
    const auto entrees = dossier.ecrire("envois.jsonl", lignes);
    // Varints put the low seven bits first, with the high bit set while more bytes follow. Zigzag
    // keeps small negatives short: -3 becomes 5. `air` rounds on the absolute value and restores
    // the sign, because Python's own `round` sends halves to the even number. The kind is 9 for a
    // text to one node and 11 for the group, with null and 4294967295 both counting as the group.
    const auto script = dossier.ecrire("encoder.py", R"(import json, math, sys
def varint(n):
    b = bytearray()
    while True:
        o = n & 0x7f
        n >>= 7
        if n:
            b.append(o | 0x80)
        else:
            b.append(o)
            return bytes(b)
def zigzag(n):
    return varint((n << 1) ^ (n >> 31))
def air(degres):
    x = degres * 10000000
    entier = math.floor(abs(x))
    if abs(x) - entier >= 0.5:
        entier += 1
    return int(math.copysign(entier, x))
def position(p, temps, puissance):
    return zigzag(air(p[0])) + zigzag(air(p[1])) + zigzag(0) + varint(temps) + bytes([puissance])
numero = 299
for ligne in open(sys.argv[1]):
    e = json.loads(ligne)
    a = e['arguments']
    if e['genre'] == 'envoyer_statut_radio':
        o = bytes([2, a['code']]) + (position(e['position'], e['temps'], 64) if 'position' in e else b'')
    elif e['genre'] == 'envoyer_sos_radio':
        o = bytes([3, a['code']]) + position(e['position'], e['temps'], 64)
    else:
        numero += 1
        vers = a.get('vers')
        o = bytes([9 if vers not in (None, 4294967295) else 11]) + varint(numero) + a['texte'].encode('utf-8')
    print(o.hex())
)");
    const tarvik::test::Sortie s = tarvik::test::lancer(tarvik::test::programme_python() + " " + tarvik::test::guillemets(script.string()) + " " +
                                        tarvik::test::guillemets(entrees.string()));
    // Stops here if the script failed; comparing its partial output would only hide the cause.
    ASSERT_EQ(s.code, 0);
    std::string attendu;
    // `print` ends each line with a newline, so one is added after each message to match.
    for (const auto& o : octets) attendu += radio::en_hexadecimal(o) + "\n";
    EXPECT_EQ(s.texte, attendu);
}

}  // namespace
}  // namespace tarvik::app
