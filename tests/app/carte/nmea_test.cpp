/*
 * Checks the NMEA reader at three levels: a single coordinate field, a whole sentence, and the
 * cutting of received bytes into lines. Sentences are either literals with their checksum written
 * out or bodies completed by a helper that computes it, so a row can spoil one field and still get
 * past the checksum. The larger tests walk tables whose rows state the wanted outcome, which
 * separates a rejected sentence, an accepted one without a position and one that yields a fix. The
 * line assembler carries bytes over from one read to the next, so each of its rows starts with a
 * new one.
 */
#include "app/carte/nmea.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tarvik::app {
namespace {

// "$<corps>*<checksum>" with the right checksum.
std::string phrase_nmea(const std::string& corps) {
    unsigned somme = 0;
    // The sum is the XOR of the bytes between the dollar and the star. Without the cast, a
    // negative char would be sign-extended and %02X could print eight digits instead of two.
    for (const char c : corps) somme ^= static_cast<unsigned char>(c);
    char fin[8];
    std::snprintf(fin, sizeof fin, "*%02X", somme);
    return "$" + corps + fin;
}

// The checksums are literals here, so tests using these two sentences do not rely on phrase_nmea
// agreeing with the reader.
const std::string gga_classique = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
const std::string rmc_classique = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A";

TEST(CoordonneeNmea, DegreesAndMinutesWithinRange) {
    const struct {
        const char *valeur, *hemisphere;
        // Empty when the field must be refused. The two digits before the point belong to the
        // minutes: 4807.038 is 48 + 7.038 / 60 = 48.1173, and S or W negates it.
        std::optional<double> attendu;
    } cas[] = {
        {"4807.038", "N", 48.1173},
        {"4807.038", "S", -48.1173},
        {"01131.000", "E", 11.516666666666667},
        {"01131.000", "W", -11.516666666666667},
        {"9000.000", "N", 90.0},
        {"18000", "W", -180.0},
        {"0000.0000", "N", 0.0},
        {"4807.038", "s", std::nullopt},   // lower case
        {"4807.038", "NE", std::nullopt},  // two bytes
        {"4807.038", "", std::nullopt},
        {"4807.038", "X", std::nullopt},
        {"", "N", std::nullopt},
        {"48O7.038", "N", std::nullopt},
        {"4860.000", "N", std::nullopt},   // 60 minutes
        {"4899.999", "N", std::nullopt},
        {"9512.000", "N", std::nullopt},   // beyond the pole
        {"9000.001", "S", std::nullopt},
        {"18000.001", "E", std::nullopt},
        {"-4807.038", "N", std::nullopt},  // negative minutes
        {"inf", "N", std::nullopt},
        {"nan", "E", std::nullopt},
    };
    for (const auto& c : cas) {
        const auto r = lire_coordonnee_nmea(c.valeur, c.hemisphere);
        // This assertion is fatal, so both optionals are known to agree before they are
        // dereferenced below.
        ASSERT_EQ(r.has_value(), c.attendu.has_value()) << c.valeur << " " << c.hemisphere;
        if (r) {
            EXPECT_NEAR(*r, *c.attendu, 1e-12) << c.valeur << " " << c.hemisphere;
        }
    }
}

TEST(PhraseNmea, ClassicGgaAndRmc) {
    // The same sentence must read alike bare, with CR LF, and with leading spaces and a lone LF.
    for (const std::string& ligne : {gga_classique, gga_classique + "\r\n", "  " + gga_classique + "\n"}) {
        const PhraseNmea p = lire_phrase_nmea(ligne);
        ASSERT_TRUE(p.valide && p.fix) << ligne;
        EXPECT_NEAR(p.fix->latitude, 48.1173, 1e-12);
        EXPECT_NEAR(p.fix->longitude, 11.516666666666667, 1e-12);
        EXPECT_EQ(p.fix->altitude, 545.4);
        EXPECT_EQ(p.fix->satellites, 8);
        EXPECT_FALSE(p.fix->vitesse || p.fix->cap);
        EXPECT_EQ(p.fix->heure, "123519");
    }
    const PhraseNmea rmc = lire_phrase_nmea(rmc_classique + "\r\n");
    ASSERT_TRUE(rmc.valide && rmc.fix);
    // 22.4 knots times 0.514444 is 11.5235456 m/s. The tolerance is tight enough to pin that
    // factor: 1852 / 3600 would give about 11.5235556 and fail.
    EXPECT_NEAR(*rmc.fix->vitesse, 11.5235456, 1e-12);
    EXPECT_EQ(rmc.fix->cap, 84.4);
    EXPECT_FALSE(rmc.fix->altitude || rmc.fix->satellites);
}

TEST(PhraseNmea, WhatCountsAsASentenceAndWhatGivesAFix) {
    // rien is a rejected sentence, valide an accepted one without a fix, fix an accepted one with
    // a position. A sentence that announces no position (quality 0, status V) or has too few
    // fields stays valid, while one that announces a position with unusable coordinates is
    // rejected altogether.
    enum Attendu { rien, valide, fix };
    const struct {
        const char* nom;
        std::string ligne;
        Attendu attendu;
    } cas[] = {
        {"wrong checksum", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*48", rien},
        {"no checksum after the star", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*", rien},
        {"one checksum digit", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*4", rien},
        {"no star", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", rien},
        {"no dollar", "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47", rien},
        {"checksum not hexadecimal", "$GPGSA*G0", rien},
        {"lower-case checksum", rmc_classique.substr(0, rmc_classique.size() - 1) + "a", fix},
        {"characters after the checksum", gga_classique + "zz", fix},
        {"garbage", "\xff\xfe$$**", rien},
        {"quality 0", phrase_nmea("GPGGA,1,4807.038,N,01131.000,E,0,08,0.9,545.4,M,46.9,M,,"), valide},
        {"empty quality", phrase_nmea("GPGGA,1,4807.038,N,01131.000,E,,08,0.9,545.4,M,46.9,M,,"), valide},
        {"quality 1, empty latitude", phrase_nmea("GPGGA,1,,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), rien},
        {"GGA of nine fields", phrase_nmea("GPGGA,1,4807.038,N,01131.000,E,1,08,0.9"), valide},
        {"RMC status V", phrase_nmea("GPRMC,1,V,4807.038,N,01131.000,E,022.4,084.4"), valide},
        {"RMC of six fields", phrase_nmea("GPRMC,1,A,4807.038,N,01131.000"), valide},
        {"RMC lower-case hemisphere", phrase_nmea("GPRMC,1,A,4807.038,s,01131.000,E"), rien},
        {"RMC 60 minutes", phrase_nmea("GPRMC,1,A,4860.000,N,01131.000,E"), rien},
        {"GGA latitude beyond 90", phrase_nmea("GPGGA,1,9512.000,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), rien},
        {"GGA longitude beyond 180", phrase_nmea("GPGGA,1,4807.038,N,18100.000,E,1,08,0.9,545.4,M,46.9,M,,"), rien},
        {"GSA", "$GPGSA,A,3,,,,,,,,,,,,,0.0,0.0,0.0*32", valide},
        {"talker GN", phrase_nmea("GNGGA,1,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), fix},
        {"talker GL", phrase_nmea("GLRMC,1,A,4807.038,N,01131.000,E"), fix},
        {"six-byte type", phrase_nmea("GPGGAX,1,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), valide},
    };
    for (const auto& c : cas) {
        ASSERT_FALSE(c.ligne.empty()) << c.nom;
        const PhraseNmea p = lire_phrase_nmea(c.ligne);
        // Both valide and fix require the flag; only fix requires a position as well.
        EXPECT_EQ(p.valide, c.attendu != rien) << c.nom;
        EXPECT_EQ(p.fix.has_value(), c.attendu == fix) << c.nom;
    }
}

TEST(PhraseNmea, UnreadableOptionalFieldsAreAbsent) {
    // A satellite count of 300 and an altitude that is not a number are left out without costing
    // the position; 300 must not come back reduced to some smaller count.
    const PhraseNmea gga = lire_phrase_nmea(phrase_nmea("GPGGA,1,4807.038,N,01131.000,E,1,300,0.9,haut,M,46.9,M,,"));
    ASSERT_TRUE(gga.fix);
    EXPECT_FALSE(gga.fix->altitude || gga.fix->satellites);
    const PhraseNmea rmc = lire_phrase_nmea(phrase_nmea("GPRMC,1,A,4807.038,N,01131.000,E,vite,"));
    ASSERT_TRUE(rmc.fix);
    EXPECT_FALSE(rmc.fix->vitesse || rmc.fix->cap);
    // Seven fields, up to the longitude hemisphere, are enough for an RMC fix; the six-field row
    // above gives none.
    const PhraseNmea sept = lire_phrase_nmea(phrase_nmea("GPRMC,1,A,4807.038,N,01131.000,E"));
    ASSERT_TRUE(sept.fix);
    EXPECT_FALSE(sept.fix->vitesse || sept.fix->cap);
}

// The 512-byte cap bears on what is left waiting without a newline after a read, not on complete
// lines: 601 bytes ending in a newline pass, but 500 + 13 = 513 waiting bytes are dropped. What
// arrives next then starts a new line, hence the lone "z\n".
TEST(AssembleurNmea, LinesAcrossReadsAndTheCapOnAPartialLine) {
    const struct {
        const char* nom;
        std::vector<std::string> lectures;
        std::vector<std::string> lignes;
    } cas[] = {
        {"two lines in one read", {"a\nb\n"}, {"a\n", "b\n"}},
        {"one line over three reads", {"ab", "c", "d\nrest"}, {"abcd\n"}},
        {"600 bytes with their newline in one read", {std::string(600, 'x') + "\n"}, {std::string(600, 'x') + "\n"}},
        {"600 bytes without a newline are dropped", {std::string(600, 'x'), "$y\n"}, {"$y\n"}},
        {"512 bytes are kept", {std::string(512, 'x'), "\n"}, {std::string(512, 'x') + "\n"}},
        {"513 bytes over two reads are dropped", {std::string(500, 'x'), std::string(13, 'x'), "z\n"}, {"z\n"}},
    };
    for (const auto& c : cas) {
        AssembleurLignesNmea assembleur;
        std::vector<std::string> lignes;
        for (const auto& l : c.lectures)
            assembleur.recevoir(l, [&](std::string_view ligne) {
                // The view does not own its bytes, so the line is copied into a string before the
                // callback returns.
                lignes.emplace_back(ligne);
                return true;
            });
        EXPECT_EQ(lignes, c.lignes) << c.nom;
    }
}

}  // namespace
}  // namespace tarvik::app
