/*
 * Holds the radio cost calculation to numbers obtained apart from it: a table of presets, figures
 * worked by hand and two Python scripts that redo the sums. The checks follow the calculation from
 * preset to symbol time, payload length, symbol count, time of one frame and cost of a whole text,
 * so the earliest failure points at the step that broke. The order of the prereglages table has to
 * match the preset lists inside both scripts. Without python3 the script tests fail rather than
 * skip.
 */
#include "radio/temps_antenne.h"

#include "moteur/commun/erreur.h"
#include "tests/kit/outils_externes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace tarvik::radio {
namespace {

struct Prereglage {
    const char* nom;
    // sf is an exponent: a symbol lasts 2^sf / bande seconds, so long-fast has 2048 / 250'000 s =
    // 8.192 ms. codage is added to 4 to give the symbols in a block: 5 for a value of 1, 8 for 4.
    std::uint32_t sf, bande, codage;
    double ts_ms;
    bool correction;
};
// As the radio settings define them; preamble 16 for all.
const Prereglage prereglages[] = {
    {"long-fast", 11, 250'000, 1, 8.192, false},
    {"medium-fast", 9, 250'000, 1, 2.048, false},
    {"long-slow", 12, 125'000, 4, 32.768, true},
};

// Just Erreur is caught; another exception type goes through and fails the test. The text is
// copied into the returned string before the exception goes away.
std::string message_de(const std::function<void()>& appel) {
    try {
        appel();
    } catch (const Erreur& e) {
        return e.what();
    }
    // A call that should have been refused but was not gives this text, which then differs from
    // the expected message.
    return "(no error)";
}

TEST(ParametresPrereglage, TheThreeKnownPresetsAndTheirSymbolTime) {
    for (const Prereglage& p : prereglages) {
        const ParametresLora l = parametres_prereglage(p.nom);
        EXPECT_EQ(l.facteur_etalement, p.sf) << p.nom;
        EXPECT_EQ(l.bande_hz, p.bande) << p.nom;
        EXPECT_EQ(l.indice_codage, p.codage) << p.nom;
        // The preamble is the same in the three presets and has no column in the table. With the
        // 4.25 symbols added to it, it makes the 20.25 used in the times below.
        EXPECT_EQ(l.preambule, 16u) << p.nom;
        EXPECT_NEAR(temps_symbole_ms(l), p.ts_ms, 1e-12) << p.nom;
    }
}

TEST(ParametresPrereglage, AnyOtherNameIsRefusedAndQuotedSafely) {
    struct Cas {
        std::string nom;
        std::string attendu;
    };
    // Names are matched exactly: case, a leading space and an empty name all lead to a refusal.
    // The quoted name is made fit for one short line: the line break becomes U+FFFD, and 50
    // letters are cut to 40 and an ellipsis.
    const Cas cas[] = {
        {"short-fast", "préréglage radio inconnu : short-fast"},
        {"Long-Fast", "préréglage radio inconnu : Long-Fast"},
        {" long-fast", "préréglage radio inconnu :  long-fast"},
        {"", "préréglage radio inconnu : "},
        {"long\nfast", "préréglage radio inconnu : long\uFFFDfast"},
        {std::string(50, 'x'), "préréglage radio inconnu : " + std::string(40, 'x') + "…"},
    };
    for (const Cas& c : cas) {
        EXPECT_EQ(message_de([&] { parametres_prereglage(c.nom); }), c.attendu);
        // The whole-text cost has to refuse a preset with the same words, even though the text
        // itself is fine.
        EXPECT_EQ(message_de([&] { evaluer_cout_texte(c.nom, "bonjour", false); }), c.attendu);
    }
}

TEST(LongueurChargeLora, TwentyOneBytesOfPacketFramingAndOneMoreFrom128) {
    // From 127 to 128 bytes the result grows by two, 148 to 150: the byte itself and one more of
    // framing. 233 bytes is the largest payload that fits, as 233 + 21 + 1 = 255, the most a LoRa
    // packet carries.
    const std::pair<std::size_t, std::size_t> cas[] = {{0, 21}, {6, 27}, {127, 148}, {128, 150}, {233, 255}};
    for (const auto& [octets, attendu] : cas) EXPECT_EQ(longueur_charge_lora(octets), attendu) << octets;
}

TEST(SymbolesCharge, CeilingOfTheBlocksTimesTheCodingRateWithTheLowRateCorrection) {
    struct Cas {
        const char* prereglage;
        std::size_t octets;
        std::uint64_t attendu;
    };
    // Worked by hand from the formula: 8 + ceil((8 PL - 4 SF + 44) / (4 (SF - DE))) (CR + 4).
    const Cas cas[] = {
        {"long-fast", 6, 33},     // 216 / 44 -> 5
        {"long-fast", 127, 143},  // 1184 / 44 -> 27
        {"long-fast", 133, 153},  // 1232 / 44 = 28 exactly
        {"long-fast", 132, 148},  // 1224 / 44 -> 28
        {"medium-fast", 6, 43},   // 224 / 36 -> 7
        {"long-slow", 6, 56},     // 212 / 40 -> 6, with the correction (48 without)
    };
    // The ceiling makes the count move in steps of a whole block. Under long-fast, 132 bytes give
    // a PL of 154 and 1232 / 44 = 28 blocks exactly, so 28 * 5 + 8 = 148 symbols; one byte more
    // opens a 29th block and gives 153.
    for (const Cas& c : cas)
        EXPECT_EQ(symboles_charge(c.octets, parametres_prereglage(c.prereglage)), c.attendu)
            << c.prereglage << " " << c.octets;
}

TEST(TempsAntenneTrame, SixBytesUnderLongFastTake436Point224Ms) {
    const ParametresLora l = parametres_prereglage("long-fast");
    // Written as its two parts, preamble then payload: 16 + 4.25 symbols and the 33 found above,
    // 53.25 symbols of 8.192 ms in all.
    EXPECT_NEAR(temps_antenne_trame_ms(6, l), 20.25 * 8.192 + 33 * 8.192, 1e-9);
    EXPECT_NEAR(temps_antenne_trame_ms(6, l), 436.224, 1e-9);
    // long-slow: 20.25 preamble and 56 payload symbols of 32.768 ms.
    EXPECT_NEAR(temps_antenne_trame_ms(6, parametres_prereglage("long-slow")), 2498.56, 1e-9);
}

TEST(EvaluerCoutTexte, AnEmptyOrBlankTextCostsOneSixBytePayload) {
    // The last text is a no-break space and an ideographic space, so trimming has to know Unicode
    // blanks and not just the ASCII ones.
    for (const char* texte : {"", " ", " \t\n ", "\u00A0\u3000"}) {
        for (const bool prive : {false, true}) {
            const CoutTexte c = evaluer_cout_texte("long-fast", texte, prive);
            // Two bytes in front of the message, one for the kind and three for 0xFFFF as a
            // varint. An empty text is priced like any other and not refused.
            EXPECT_EQ(c.octets, 6u) << '"' << texte << '"';
            EXPECT_EQ(c.trames, 1u);
            EXPECT_NEAR(c.temps_antenne_ms, 436.224, 1e-9);
        }
    }
}

TEST(EvaluerCoutTexte, TheTextIsTrimmedBeforeItIsCounted) {
    const CoutTexte rogne = evaluer_cout_texte("medium-fast", "  rendez-vous au pont \n", true);
    // The spaces between the words stay: 19 bytes of text and 6 around it make 25.
    EXPECT_EQ(rogne.octets, 6u + std::string("rendez-vous au pont").size());
    EXPECT_EQ(rogne.trames, 1u);
}

TEST(EvaluerCoutTexte, AtTheSplitThresholdAndAtTheLargestMessage) {
    // 4 bytes of message before the text: the kind and 0xFFFF as a varint.
    struct Cas {
        std::size_t longueur_texte;
        std::size_t octets;
        std::size_t trames;
    };
    // A whole message costs 2 bytes more on the air, a split one 6 for each part. So 227 letters
    // give 231 + 2 = 233, and one more letter gives 232 + 12 = 244 in two frames. At the top, 7260
    // + 4 = 7264 is exactly 32 * 227, and a part of 227 + 6 bytes again fills the 233 that fit.
    const Cas cas[] = {
        {227, 233, 1},           // a 231-byte message goes whole
        {228, 232 + 2 * 6, 2},   // 232 bytes: 227 + 5
        {7260, 7264 + 32 * 6, 32},
    };
    for (const Cas& c : cas) {
        // Private and group texts differ in their kind byte alone, so the cost is the same for
        // both.
        for (const bool prive : {false, true}) {
            const CoutTexte cout = evaluer_cout_texte("long-fast", std::string(c.longueur_texte, 'a'), prive);
            EXPECT_EQ(cout.octets, c.octets) << c.longueur_texte;
            EXPECT_EQ(cout.trames, c.trames) << c.longueur_texte;
        }
    }
    EXPECT_EQ(message_de([] { evaluer_cout_texte("long-slow", std::string(7261, 'a'), false); }),
              "message de 7265 octets trop long pour la radio (33 morceaux)");
}

// An independent reading of the encoding, the split and the time on air, in
// Python: each argument is "preset-index:private:hex text", each line answered
// "octets trames ms" or "refus n k".
constexpr const char* reference_python = R"(
import math, sys
PRESETS = [(11, 250000, 1), (9, 250000, 1), (12, 125000, 4)]
def varint(v):
    out = bytearray()
    while v >= 0x80:
        out.append((v & 0x7F) | 0x80)
        v >>= 7
    out.append(v)
    return bytes(out)
def airtime(f, sf, bw, cr):
    ts = 2 ** sf / bw * 1000
    de = 2 if ts > 16 else 0
    pl = f + 21 + (1 if f >= 128 else 0)
    n = 8 + max(math.ceil((8 * pl - 4 * sf + 28 + 16) / (4 * (sf - de))) * (cr + 4), 0)
    return (16 + 4.25) * ts + n * ts
for arg in sys.argv[1:]:
    p, private, hexa = arg.split(":")
    text = bytes.fromhex(hexa).decode("utf-8").strip()
    msg = bytes([9 if private == "1" else 11]) + varint(0xFFFF) + text.encode("utf-8")
    if len(msg) < 232:
        sizes = [2 + len(msg)]
    else:
        k = -(-len(msg) // 227)
        if len(msg) > 32 * 227:
            print("refus", len(msg), k)
            continue
        sizes = [6 + len(msg[i:i + 227]) for i in range(0, len(msg), 227)]
    print(sum(sizes), len(sizes), repr(sum(airtime(s, *PRESETS[int(p)]) for s in sizes)))
)";

// Hex lets newlines, spaces and accents reach Python untouched, and cannot contain the colon that
// separates the fields of an argument.
std::string hexa(const std::string& s) {
    std::string h;
    char bloc[3];
    // unsigned char matters here: where char is signed, a byte such as 0xC3 would turn negative,
    // print as ffffffc3 and be cut to ff.
    for (unsigned char c : s) {
        std::snprintf(bloc, sizeof bloc, "%02x", c);
        h += bloc;
    }
    return h;
}

TEST(EvaluerCoutTexte, AgreesWithAnIndependentPythonReading) {
    ASSERT_TRUE(std::filesystem::exists(test::programme_python())) << "python3 missing: run scripts/installer";
    // The string constructor repeats a single byte, so characters of several bytes need this.
    auto repete = [](const std::string& motif, std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += motif;
        return s;
    };
    // Sizes sit on both sides of the limits once the 4 leading bytes are added: 231 and 232 for
    // the first split, 454 and 455 for two parts or three, 7264 and 7265 for the refusal. The cut
    // falls on bytes, not characters: with 4-byte characters, the first part ends after 223 bytes
    // of text, inside the 56th.
    const std::vector<std::string> textes = {
        "",
        "ok",
        "  Évacuation vers l'école à 18 h  \n",
        std::string(127, 'b'),              // a 131-byte message, 133-byte payload
        std::string(227, 'c'),
        std::string(228, 'c'),
        repete("é", 113) + "x",             // 231 bytes with a multi-byte text
        repete("é", 114),                   // 232 bytes
        repete("€", 76) + "\u00A0",         // trailing no-break space trimmed
        repete("𝄞", 57),                    // 4-byte characters across a cut
        std::string(454 - 4, 'd'),
        std::string(455 - 4, 'd'),
        repete("Message long, ", 300),
        std::string(7260, 'e'),
        std::string(7261, 'e'),
        repete("ü", 3630),                  // 7264 bytes
        repete("ü", 3631) + "\t",
    };
    struct Attendu {
        std::string ligne;
        std::size_t prereglage;
        bool prive;
    };
    std::string commande = test::programme_python() + " -c " + test::guillemets(reference_python);
    std::vector<Attendu> cas;
    for (std::size_t i = 0; i < textes.size(); ++i) {
        // Steps of 3 and 2 go through the six pairs of preset and privacy in turn. p indexes both
        // prereglages here and PRESETS in the script.
        const std::size_t p = i % 3;
        const bool prive = i % 2 == 1;
        commande += " " + test::guillemets(std::to_string(p) + ":" + (prive ? "1" : "0") + ":" + hexa(textes[i]));
        // The answers come back in the order of the arguments, so the inputs are kept in that
        // order to be paired with them.
        cas.push_back({textes[i], p, prive});
    }
    const test::Sortie sortie = test::lancer(commande);
    ASSERT_EQ(sortie.code, 0) << sortie.texte;
    std::istringstream lignes(sortie.texte);
    for (const Attendu& c : cas) {
        // Read as a string first, because a line begins either with the word refus or with the
        // byte count; that decides how many fields follow.
        std::string tete;
        ASSERT_TRUE(lignes >> tete) << "python answered fewer lines";
        const char* nom = prereglages[c.prereglage].nom;
        if (tete == "refus") {
            std::size_t n = 0, k = 0;
            lignes >> n >> k;
            EXPECT_EQ(message_de([&] { evaluer_cout_texte(nom, c.ligne, c.prive); }),
                      "message de " + std::to_string(n) + " octets trop long pour la radio (" + std::to_string(k) +
                          " morceaux)");
            continue;
        }
        std::size_t trames = 0;
        double ms = 0;
        lignes >> trames >> ms;
        const CoutTexte cout = evaluer_cout_texte(nom, c.ligne, c.prive);
        EXPECT_EQ(cout.octets, std::stoul(tete)) << nom << " " << c.ligne.size() << " bytes";
        EXPECT_EQ(cout.trames, trames) << nom << " " << c.ligne.size() << " bytes";
        // The time is a sum over up to 32 frames, so the margin is wider than the 1e-9 asked of a
        // single frame.
        EXPECT_NEAR(cout.temps_antenne_ms, ms, 1e-6) << nom << " " << c.ligne.size() << " bytes";
    }
}

// The chip maker's time-on-air formula as its SX1276/77/78/79 datasheet
// gives it (its "Time on air" formula), in exact fractions: explicit
// header (IH = 0), CRC on, low data rate optimisation (DE = 1) where the
// symbol lasts more than 16 ms. PL, the LoRa payload, is our radio payload
// with the packet framing the radio layer counts on top of it. One line per
// preset and size: "sf size ms".
constexpr const char* formule_semtech = R"(
from fractions import Fraction
from math import ceil
for sf, bw, cr in [(11, 250000, 1), (9, 250000, 1), (12, 125000, 4)]:
    t_sym = Fraction(2 ** sf, bw) * 1000
    de = 1 if t_sym > 16 else 0
    t_preamble = (16 + Fraction(17, 4)) * t_sym
    for size in range(0, 241):
        pl = size + 21 + (1 if size >= 128 else 0)
        crc, ih = 1, 0
        n_payload = 8 + max(ceil(Fraction(8 * pl - 4 * sf + 28 + 16 * crc - 20 * ih, 4 * (sf - 2 * de))) * (cr + 4), 0)
        print(sf, size, float(t_preamble + n_payload * t_sym))
)";

TEST(TempsAntenneTrame, AgreesWithTheDatasheetFormulaForEveryPresetAndSize) {
    ASSERT_TRUE(std::filesystem::exists(test::programme_python())) << "python3 missing: run scripts/installer";
    const test::Sortie sortie = test::lancer(test::programme_python() + " -c " + test::guillemets(formule_semtech));
    ASSERT_EQ(sortie.code, 0) << sortie.texte;
    std::istringstream lignes(sortie.texte);
    // Sizes 0 to 240 are 241 for a preset, 723 in all.
    std::size_t vues = 0;
    for (const Prereglage& p : prereglages) {
        const ParametresLora l = parametres_prereglage(p.nom);
        for (std::size_t octets = 0; octets <= 240; ++octets) {
            std::uint32_t sf = 0;
            std::size_t taille = 0;
            double ms = 0;
            ASSERT_TRUE(lignes >> sf >> taille >> ms) << "python answered fewer lines";
            // The script's answers carry their spreading factor and size. Checking both stops the
            // test as soon as the two nested loops fall out of step, before a time is compared
            // with that of another size.
            ASSERT_EQ(sf, p.sf);
            ASSERT_EQ(taille, octets);
            EXPECT_NEAR(temps_antenne_trame_ms(octets, l), ms, 1e-9) << p.nom << " " << octets << " bytes";
            ++vues;
        }
    }
    EXPECT_EQ(vues, 3u * 241);
}

}  // namespace
}  // namespace tarvik::radio
