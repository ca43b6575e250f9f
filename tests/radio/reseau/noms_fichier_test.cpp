// Names from other terminals made plain, and free names beside existing
// files, links included.
#include "radio/reseau/noms_fichier.h"

#include <gtest/gtest.h>

#include "tests/kit/kit.h"

namespace tarvik::radio::reseau {
namespace {

TEST(NomDeFichierSur, Table) {
    const std::string cent(100, 'a');
    const struct {
        std::string nom;
        std::string attendu;
    } cas[] = {
        {"rapport.pdf", "rapport.pdf"},
        {"../../etc/passwd", "passwd"},
        {"C:\\Users\\x\\notes.txt", "notes.txt"},
        {"dossier/", "fichier"},
        {" . .. . ", "fichier"},
        {"", "fichier"},
        {"a:b*c?.txt", "abc.txt"},
        {"<\"x\">|y", "xy"},
        {"a\tb\x7f" "c\xc2\x85" "d\xc2\x9f" "e", "abcde"},
        {".profile", "profile"},
        // A dot uncovered by the trim is dropped too: never a hidden file.
        {". .profile", "profile"},
        {"  carte été.gpx  ", "carte été.gpx"},
        {"\xc2\xa0nom\xe3\x80\x80", "nom"},
        // Bytes that are no characters go, characters around them stay whole.
        {"a\xff" "b\xe9t\xc3", "abt"},
        {"\xc0\xaf" "x", "x"},
        {cent + "b", cent},
        // Removed characters do not count toward the hundred.
        {std::string(50, '?') + cent + "b", cent},
        {std::string(99, 'a') + "é" + "z", std::string(99, 'a') + "é"},
        // Cut at a hundred, then trimmed.
        {std::string(99, 'a') + " b", std::string(99, 'a')},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(nom_de_fichier_sur(c.nom), c.attendu);
        EXPECT_EQ(nom_de_fichier_sur(c.attendu), c.attendu);
    }
}

TEST(NomDeFichierLibre, CountsFromTwoPastEveryKindOfEntry) {
    test::DossierTemporaire d;
    d.ecrire("rapport.pdf", "1");
    d.ecrire("rapport (2).pdf", "2");
    d.ecrire(".profile", "3");
    d.ecrire("archive.tar.gz", "4");
    d.ecrire("LISEZMOI", "5");
    std::filesystem::create_directory(d / "photos");
    std::filesystem::create_symlink(d / "nulle-part", d / "lien.txt");

    const struct {
        const char* nom;
        const char* attendu;
    } cas[] = {
        {"rapport.pdf", "rapport (3).pdf"}, {".profile", ".profile (2)"},       {"archive.tar.gz", "archive.tar (2).gz"},
        {"LISEZMOI", "LISEZMOI (2)"},       {"photos", "photos (2)"},           {"lien.txt", "lien (2).txt"},
        {"neuf.txt", "neuf.txt"},           {"rapport (2).pdf", "rapport (2) (2).pdf"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(nom_de_fichier_libre(d.chemin(), c.nom), d / c.attendu);
    }
}

}  // namespace
}  // namespace tarvik::radio::reseau
