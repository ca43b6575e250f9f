// The station's message records: what an application message shows as,
// the message a stored record stands for again, the ids and contacts the
// station gives, and the exact JSON bytes of its records, numbers checked
// against Python's own float reading.
#include "radio/poste/messages_poste.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "radio/poste/json_poste.h"
#include "radio/poste/tenue_poste.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::radio::poste {
namespace {

using Position2 = std::optional<std::array<double, 2>>;

// Coordinates are whole numbers of 10⁻⁷ degree: 488566000 must show as 48.8566. Altitude, time and
// battery are filler, since the expected forms carry only latitude and longitude.
PositionAir air(std::int32_t lat, std::int32_t lon) {
    PositionAir p;
    p.latitude = lat;
    p.longitude = lon;
    p.altitude = 35;
    p.temps = 1700000000;
    p.batterie = 80;
    return p;
}

// Runs each kind of air message through classer_message_air. The last four rows expect no form:
// positions, call signs and both sorts of acknowledgement are not conversation, and
// consigner_message_poste keeps no record of such a kind.
TEST(MessagesPoste, EachConversationKindShowsAsItsForm) {
    // The record's answer lists the passages before the refusal flag, while the air message
    // Reponse lists the flag first, so the two initialisers are not in the same order.
    const ReponseRadio cite{0xA1B2C3D4, {3, 9}, false};
    const struct {
        MessageAir message;
        std::optional<FormeMessage> forme;
    } cas[] = {
        {Statut{4, std::nullopt}, FormeMessage{"statut", "Besoin d'eau", std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
        {Statut{1, air(488566000, 23522000)},
         FormeMessage{"statut", "Tout va bien", std::array<double, 2>{48.8566, 2.3522}, std::nullopt, std::nullopt, std::nullopt}},
        {Sos{7, air(-338688000, 1512093000)},
         FormeMessage{"sos", "Blessé", std::array<double, 2>{-33.8688, 151.2093}, std::nullopt, std::nullopt, std::nullopt}},
        {Texte{"brut"}, FormeMessage{"texte", "brut", std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
        {TexteDirect{65535, "à toi"}, FormeMessage{"texte", "à toi", std::nullopt, 65535, std::nullopt, std::nullopt}},
        {TexteGroupe{0, "à tous"}, FormeMessage{"texte", "à tous", std::nullopt, 0, std::nullopt, std::nullopt}},
        {Question{12, "Où ?"}, FormeMessage{"question", "Où ?", std::nullopt, std::nullopt, 12, std::nullopt}},
        {Reponse{12, 0xA1B2C3D4, false, {3, 9}, "Ici."},
         FormeMessage{"reponse", "Ici.", std::nullopt, std::nullopt, 12, cite}},
        {Position{air(1, 2)}, std::nullopt},
        {Indicatif{"Base"}, std::nullopt},
        {AccuseLecture{{1, 2}}, std::nullopt},
        {AccuseReception{{EntreeAccuse{5, {1}}}}, std::nullopt},
    };
    // The variant index names the kind of a failing row; the two Statut rows share one index.
    for (const auto& c : cas) EXPECT_EQ(classer_message_air(c.message), c.forme) << c.message.index();
}

// The way back from a stored record. A label must match to the letter, case and trailing space
// included, and an SOS also needs a position. A text with a number becomes a group text, one
// without becomes a plain text. Questions and answers give nothing here.
TEST(MessagesPoste, StoredRecordsTurnBackIntoMessagesOnlyWhenComplete) {
    const auto record = [](std::string genre, std::string texte, Position2 position = std::nullopt,
                           std::optional<std::uint16_t> numero = std::nullopt) {
        MessageRadio m;
        m.genre = std::move(genre);
        m.texte = std::move(texte);
        m.position = position;
        m.numero = numero;
        return m;
    };
    // 48.85660005 degrees is 488566000.5 units and must give 488566001; -2.35220005 is -23522000.5
    // and must give -23522001. Truncation would end both in 000. The other fields stay at their
    // defaults because a record holds only the two coordinates.
    PositionAir arrondie;  // 10⁻⁷ degree, halves away from zero
    arrondie.latitude = 488566001;
    arrondie.longitude = -23522001;
    const struct {
        MessageRadio record;
        std::optional<MessageAir> attendu;
    } cas[] = {
        {record("statut", "Tout va bien"), Statut{1, std::nullopt}},
        {record("statut", "tout va bien"), std::nullopt},
        {record("statut", "Tout va bien "), std::nullopt},
        {record("statut", "Restez sur place", std::array<double, 2>{48.85660005, -2.35220005}), Statut{10, arrondie}},
        {record("sos", "Blessé"), std::nullopt},
        {record("sos", "SOS", std::array<double, 2>{1, 1}), std::nullopt},
        {record("sos", "Blessé", std::array<double, 2>{48.85660005, -2.35220005}), Sos{7, arrondie}},
        {record("texte", "bonjour"), Texte{"bonjour"}},
        {record("texte", "bonjour", std::nullopt, 7), TexteGroupe{7, "bonjour"}},
        {record("question", "Où ?"), std::nullopt},
        {record("reponse", "Ici."), std::nullopt},
        {record("Texte", "bonjour"), std::nullopt},
    };
    for (const auto& c : cas) EXPECT_EQ(message_air_du_message(c.record), c.attendu) << c.record.genre << " " << c.record.texte;

    // The order is the contract: the label at index i stands for code i + 1, so "Blessé" at index
    // 6 is code 7, the code used by the SOS rows above.
    const char* libelles[] = {"Tout va bien",    "En route", "Arrivé au point prévu",    "Besoin d'eau",     "Besoin de nourriture",
                              "Besoin de soins", "Blessé",   "Danger, ne pas approcher", "Retour à la base", "Restez sur place"};
    for (std::uint8_t code = 1; code <= 10; ++code) {
        EXPECT_EQ(code_statut_rapide(libelles[code - 1]), code);
        EXPECT_EQ(libelle_statut(code), libelles[code - 1]);
    }
    // Codes start at 1, which leaves 0 free to mean "no such label". A missing accent, an added
    // full stop or a prefix is enough to miss.
    for (const char* autre : {"", "tout va bien", "Blesse", "Arrive au point prevu", "Danger, ne pas approcher.", "SOS : Blessé"})
        EXPECT_EQ(code_statut_rapide(autre), 0) << autre;
}

// An id is the clock in milliseconds unless that would not exceed the last id given, in which case
// it is the last id plus one. Clocks of 1000, 1000 and 900 therefore give 1000, 1001 and 1002.
TEST(MessagesPoste, RecordsTakeIncreasingIdsAndReceivedOnesStayUnread) {
    StatutPoste s;
    const auto a = consigner_message_poste(s, 0, 5, TexteDirect{1, "a"}, "en-attente", std::nullopt, 1000);
    const auto b = consigner_message_poste(s, 0, 5, TexteDirect{2, "b"}, "en-attente", std::nullopt, 1000);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->id, 1000u);
    EXPECT_EQ(b->id, 1001u) << "two records in one millisecond";
    // The record keeps the clock's 900 in le_ms although its id is 1002, so ids give the order of
    // arrival and times may run backwards. The state "recu" makes it start unread, whereas the two
    // waiting ones above start as read.
    const auto c = consigner_message_poste(s, 5, 0, Statut{2, std::nullopt}, "recu", 6.25f, 900);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->id, 1002u) << "a clock gone back never reuses an id";
    EXPECT_EQ(c->le_ms, 900u);
    EXPECT_FALSE(c->lu);
    EXPECT_EQ(c->snr, 6.25f);
    EXPECT_TRUE(a->lu);
    // With a clock of 5000 this would have moved dernier_id to 5000 had an id been taken before
    // the kind was checked.
    EXPECT_FALSE(consigner_message_poste(s, 5, 0, Indicatif{"x"}, "recu", std::nullopt, 5000));
    EXPECT_EQ(s.dernier_id, 1002u) << "a kind not kept takes no id";
    ASSERT_EQ(s.messages.size(), 3u);
    EXPECT_EQ(s.messages.back().genre, "statut");
    EXPECT_EQ(s.messages.back().texte, "En route");
    EXPECT_TRUE(s.messages.back().recu_par.empty());
    EXPECT_FALSE(s.messages.back().erreur);
}

// contact_du_noeud finds or creates. The name is "!" and the node number in lower-case hex, padded
// with zeros to eight digits.
TEST(MessagesPoste, ANewContactIsNamedAfterItsNodeInEightHexDigits) {
    StatutPoste s;
    Contact& c = contact_du_noeud(s, 0x0000ab12);
    EXPECT_EQ(c.indicatif, "!0000ab12");
    EXPECT_EQ(c.noeud, 0x0000ab12u);
    EXPECT_FALSE(c.pelmun || c.secteur || c.position || c.statut || c.snr || c.batterie);
    EXPECT_EQ(contact_du_noeud(s, 0xFFFFFFFE).indicatif, "!fffffffe");
    // c is used again after a second contact was added, so the test relies on references staying
    // valid while the contacts grow.
    c.indicatif = "Base";
    // The lookup goes by node number, so a renamed contact is still found and keeps its name; the
    // size of 2 confirms that no duplicate was made.
    EXPECT_EQ(contact_du_noeud(s, 0x0000ab12).indicatif, "Base") << "found, not made again";
    EXPECT_EQ(s.contacts.size(), 2u);
}

// Whole strings are compared, so key order and the absence of spaces count as much as the values.
// Missing optional values are written as null, never left out.
TEST(MessagesPoste, TheRecordsBytesAreTheCompactForm) {
    Contact vide;
    vide.noeud = 7;
    vide.indicatif = "!00000007";
    EXPECT_EQ(ecrire_contacts({vide}),
              R"([{"noeud":7,"indicatif":"!00000007","vu_le_ms":0,"position":null,"statut":null,"pelmun":false,)"
              R"("position_le_ms":null,"snr":null,"batterie":null,"secteur":false,"batterie_le_ms":null}])");
    Contact plein = vide;
    plein.position = std::array<double, 2>{48.8566, 2.3522};
    plein.snr = -7.25f;
    plein.batterie = 80;
    std::string c;
    serialiser_contact(plein, c);
    EXPECT_NE(c.find(R"("position":[48.8566,2.3522])"), std::string::npos) << c;
    EXPECT_NE(c.find(R"("snr":-7.25)"), std::string::npos) << c;

    // Whole values keep a ".0", exponents have a sign and at least two digits, and 0.1 + 0.2 needs
    // all 17 digits. A number with 15 digits before the point stays plain, while 1e15, with 16,
    // takes an exponent. JSON has no NaN or infinity, so each such coordinate becomes null inside
    // the pair, unlike a missing position, which is null as a whole.
    const struct {
        Position2 position;
        const char* texte;
    } positions[] = {{std::nullopt, R"("position":null)"},
                     {std::array<double, 2>{48.8566, 2.3522}, R"("position":[48.8566,2.3522])"},
                     {std::array<double, 2>{48.0, -2.0}, R"("position":[48.0,-2.0])"},
                     {std::array<double, 2>{0.1 + 0.2, 1e-7}, R"("position":[0.30000000000000004,1e-07])"},
                     {std::array<double, 2>{1e15, 0.0001}, R"("position":[1e+15,0.0001])"},
                     {std::array<double, 2>{123456789012345.6, -0.0}, R"("position":[123456789012345.6,-0.0])"},
                     {std::array<double, 2>{NAN, INFINITY}, R"("position":[null,null])"}};
    for (const auto& p : positions) {
        std::string s;
        serialiser_champ_position(p.position, s);
        EXPECT_EQ(s, p.texte);
    }

    // vers is left unset to show its default, 4294967295, the largest 32-bit value.
    MessageRadio m{.id = 1, .le_ms = 2, .de = 3, .genre = "statut", .texte = "Tout va bien", .etat = "emis"};
    m.snr = 2.0f;
    EXPECT_EQ(ecrire_message_radio(m),
              R"({"id":1,"le_ms":2,"de":3,"vers":4294967295,"genre":"statut","texte":"Tout va bien","position":null,)"
              R"("etat":"emis","erreur":null,"question":null,"reponse":null,"snr":2.0,"numero":null,"lu":false,)"
              R"("recu_par":[]})");
    m.reponse = ReponseRadio{5, {}, true};
    // A NaN ratio is written like an absent one, so a reader cannot tell the two apart.
    m.snr = NAN;
    EXPECT_NE(ecrire_message_radio(m).find(R"("reponse":{"empreinte_index":5,"passages":[],"refus":true})"), std::string::npos);
    EXPECT_NE(ecrire_message_radio(m).find(R"("snr":null)"), std::string::npos);
    // Each state is written as it stands and must come back unchanged through lire_message_radio.
    // The empty recu_par list stays in the record whatever the state.
    for (const char* etat : {"en-attente", "emis", "remis", "lu", "non-remis", "non-emis", "recu"}) {
        m.etat = etat;
        const std::string ligne = ecrire_message_radio(m);
        EXPECT_NE(ligne.find(std::string(R"("etat":")") + etat + "\""), std::string::npos) << etat;
        EXPECT_EQ(lire_message_radio(ligne).etat, etat);
        EXPECT_NE(ligne.find(R"("recu_par":[])"), std::string::npos);
    }
}

// The bits of an f32, and of an f64.
std::uint32_t bits32(float f) {
    // Comparing bits tells -0.0 from 0.0, which == treats as equal: -0.0f gives 2147483648 and
    // 0.0f gives 0.
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}
std::uint64_t bits64(double d) {
    std::uint64_t b;
    std::memcpy(&b, &d, 8);
    return b;
}

// Python reads each written number back with its own float parser and
// struct, and looks for a shorter decimal that would read back too.
TEST(MessagesPoste, FloatsReadBackToTheirBitsInTheShortestText) {
    test::DossierTemporaire dossier;
    // The fixed seed makes the engine give the same sequence on each run, so a failing number can
    // be found again.
    std::mt19937_64 alea(1234);
    // Among these are the largest float, the smallest normal one and the smallest subnormal one.
    // 16777217 is 2²⁴ + 1, which a float cannot hold, so it is stored as 16777216.
    std::vector<float> f32 = {2.1f, 6.4f, -7.25f, 0.1f, 1.0f, 100.0f, -0.0f, 3.4028235e38f, 1.17549435e-38f,
                              1.4e-45f, 16777217.0f, 0.3f, 1e10f, 123456.789f};
    std::vector<double> f64 = {48.8566, 2.3522, 48.0, -2.0, 0.1 + 0.2, 1e-7, 5e-324, 1.7976931348623157e308,
                               1e15, 1e16, 123456789.125, -0.0, 45.123456789012345};
    // Random bit patterns reach every range of exponents, which evenly spread values would not.
    // NaN and infinities are dropped because they are written as null and have no digits to check.
    while (f32.size() < 3000) {
        const auto b = static_cast<std::uint32_t>(alea());
        float f;
        std::memcpy(&f, &b, 4);
        if (std::isfinite(f)) f32.push_back(f);
    }
    // Odd places get plausible degrees, even ones raw bits. The shift by two clears the sign and
    // the top exponent bit, so the raw values are finite, positive or zero, and below 2.
    std::uniform_real_distribution<double> degres(-180.0, 180.0);
    while (f64.size() < 3000) f64.push_back(f64.size() % 2 ? degres(alea) : std::bit_cast<double>(alea() >> 2));

    // For these values both writers must give the same whole text, key order included. The random
    // floats further down are only held to the same bits.
    for (float f : {2.1f, 6.4f, -7.25f, 0.1f, 3.3f, 12.75f, -0.0f, 4.2f}) {
        Contact c;
        c.snr = f;
        std::string json;
        serialiser_contact(c, json);
        EXPECT_EQ(contact_en_json(c).dump(), json) << "the same text both ways for " << f;
    }
    std::string lignes;
    for (float f : f32) {
        Contact c;
        c.snr = f;
        std::string json;
        serialiser_contact(c, json);
        // The key with its quotes and colon is 6 characters long, and the value ends at the comma
        // before "batterie".
        const auto debut = json.find(R"("snr":)") + 6;
        // One line per number: kind, bits in decimal, written text. -0.0f gives "f 2147483648
        // -0.0".
        lignes += "f " + std::to_string(bits32(f)) + " " + json.substr(debut, json.find(',', debut) - debut) + "\n";
        // The station report's copy goes through the JSON library's writer,
        // whose digits are not always the shortest: it reads back the same.
        const float relu = nlohmann::json::parse(contact_en_json(c).dump())["snr"].get<float>();
        EXPECT_EQ(bits32(relu), bits32(f)) << f;
    }
    for (double d : f64) {
        std::string s;
        serialiser_champ_position(std::array<double, 2>{d, 0.0}, s);
        // The prefix "position":[ is 12 characters long, and the first comma is the one between
        // the two coordinates.
        lignes += "d " + std::to_string(bits64(d)) + " " + s.substr(12, s.find(',') - 12) + "\n";
    }
    const auto nombres = dossier.ecrire("nombres.txt", lignes);
    // chiffres counts significant digits only, so 1e+15 and 1000000000000000.0 both count as 1 and
    // the choice of notation is not judged. For a float the script tries 1 to 9 digits until the
    // bits match; for a double it takes the length of Python's repr. A text read as an integer is
    // also a fault, as the ".0" is then missing.
    const auto script = dossier.ecrire("relire.py", R"(import ctypes, json, struct, sys
def bits_f32(x):
    # struct refuses a decimal above the largest float that still rounds to it
    try:
        return struct.unpack('<I', struct.pack('<f', x))[0]
    except OverflowError:
        return struct.unpack('<I', bytes(ctypes.c_float(x)))[0]
def chiffres(t):
    m = t.lower().split('e')[0].lstrip('-').replace('.', '').lstrip('0').rstrip('0')
    return len(m) or 1
fautes = 0
for ligne in open(sys.argv[1]):
    genre, bits, texte = ligne.split()
    valeur = json.loads(texte)
    bits = int(bits)
    if genre == 'f':
        lu = bits_f32(float(valeur))
        f = struct.unpack('<f', struct.pack('<I', bits))[0]
        plus_court = next(p for p in range(1, 10) if bits_f32(float('%.*g' % (p, f))) == bits)
    else:
        lu = struct.unpack('<Q', struct.pack('<d', float(valeur)))[0]
        plus_court = chiffres(repr(struct.unpack('<d', struct.pack('<Q', bits))[0]))
    if isinstance(valeur, int):
        print('entier sans ".0" :', texte); fautes += 1
    if lu != bits or chiffres(texte) != plus_court:
        print(genre, bits, texte, lu, plus_court); fautes += 1
print(fautes)
)");
    test::exiger_python_cryptography();  // the system python3 this machine's tests use
    const test::Sortie s = test::lancer(test::programme_python() + " " + test::guillemets(script.string()) + " " +
                                        test::guillemets(nombres.string()));
    // The script ends with code 0 even when it finds faults, so this only proves that it ran. The
    // verdict is the text: each fault prints a line before the final count, and anything but a
    // lone 0 fails.
    ASSERT_EQ(s.code, 0);
    EXPECT_EQ(s.texte, "0\n");
}

}  // namespace
}  // namespace tarvik::radio::poste
