#include "moteur/bibliotheque/sources.h"

#include <gtest/gtest.h>

#include "moteur/chiffrement/fichiers_chiffres.h"
#include "moteur/commun/erreur.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::bibliotheque {
namespace {

using test::DossierTemporaire;

// Python's csv module writes the registry (minimal quoting, then every
// field quoted, CRLF line ends) and reads it back with DictReader: our
// reader must give the same rows.
constexpr const char* oracle = R"(
import csv, io, json, sys
colonnes = ['id', 'titre', 'domaine', 'langue', 'editeur', 'edition', 'licence', 'conditions',
            'redistribuable', 'url', 'date_verification', 'fichier', 'remarques']
lignes = [
    ['guide', 'Guide, "pratique"', 'survie', 'fr', 'Éditeur', '2e édition', 'CC BY', 'citer', 'oui',
     'https://exemple.org/a?b=1,2', '2024-01-02', 'guide.pdf', 'sur\ndeux lignes'],
    ['vide', '', '', '', '', '', '', '', '', '', '', '', ''],
    ['q', '""', ' espaces ', 'x', 'a\r\nb', ',', '"', "l'apostrophe", 'non', '', '', '', 'fin'],
]
sortie = {}
for style in ('minimal', 'tous'):
    f = io.StringIO(newline='')
    w = csv.writer(f, quoting=csv.QUOTE_MINIMAL if style == 'minimal' else csv.QUOTE_ALL)
    w.writerow(['autre'] + colonnes[::-1])
    for l in lignes:
        w.writerow(['ignoré'] + l[::-1])
    texte = f.getvalue()
    lues = [{c: r[c] for c in colonnes} for r in csv.DictReader(io.StringIO(texte, newline=''))]
    sortie[style] = {'csv': texte, 'lignes': lues}
print(json.dumps(sortie))
)";

TEST(SourcesDuCsv, ReadsWhatPythonsCsvModuleWritesAsItReadsIt) {
    DossierTemporaire dossier;
    const auto script = dossier.ecrire("oracle.py", oracle);
    const auto sortie = test::lancer(test::programme_python() + " " + test::guillemets(script.string()));
    ASSERT_EQ(sortie.code, 0);
    const auto cas = nlohmann::ordered_json::parse(sortie.texte);
    for (const auto& [style, c] : cas.items()) {
        nlohmann::ordered_json lues = nlohmann::ordered_json::array();
        for (const auto& s : sources_du_csv(c["csv"].get<std::string>())) lues.push_back(serialiser_source(s));
        EXPECT_EQ(lues.dump(), c["lignes"].dump()) << style;
    }
}

TEST(SourcesDuCsv, AMissingColumnOrAShortRecordFailsTheWholeRegistry) {
    const std::string complet =
        "id,titre,domaine,langue,editeur,edition,licence,conditions,redistribuable,url,date_verification,fichier,"
        "remarques\n";
    const std::string sans_remarques = complet.substr(0, complet.rfind(",remarques")) + "\n";
    struct Cas {
        std::string texte;
        std::string erreur;
    } cas[] = {
        {sans_remarques + "a,b,c,d,e,f,g,h,i,j,k,l\n", "colonne « remarques » absente du registre"},
        {complet + "a,b\n", "enregistrement 2 du registre : 2 champs au lieu de 13"},
        {complet + "\"a,b,c,d,e,f,g,h,i,j,k,l,m\n", "CSV : guillemet non refermé"},
        {"", "registre sans ligne d'en-tête"},
    };
    for (const auto& c : cas) {
        try {
            sources_du_csv(c.texte);
            ADD_FAILURE() << c.texte;
        } catch (const Erreur& e) {
            EXPECT_EQ(std::string(e.what()), c.erreur);
        }
    }
    // A byte-order mark and empty lines are no records.
    EXPECT_EQ(sources_du_csv("\xEF\xBB\xBF" + complet + "\na,b,c,d,e,f,g,h,i,j,k,l,m\n\n").size(), 1u);
}

TEST(LireRegistrePersonnel, EncryptedUnderTheFolderKeyAbsentOrEmptyGivesNoRows) {
    DossierTemporaire dossier;
    Cle32 cle;
    cle.data()[5] = 9;
    EXPECT_TRUE(lire_registre_personnel(dossier.chemin(), &cle).empty());
    const std::string texte =
        "id,titre,domaine,langue,editeur,edition,licence,conditions,redistribuable,url,date_verification,fichier,"
        "remarques\nperso-a,A,foyer,fr,,,Usage personnel,x,non,,2024-05-01,import-personnel/perso-a.txt,\n";
    const fs::path chemin = dossier / "import-personnel/registre.csv";
    fs::create_directories(chemin.parent_path());
    chiffrement::ecrire_fichier_protege(chemin, std::span(reinterpret_cast<const std::uint8_t*>(texte.data()), texte.size()),
                                        &cle);
    const auto lues = lire_registre_personnel(dossier.chemin(), &cle);
    ASSERT_EQ(lues.size(), 1u);
    EXPECT_EQ(lues[0]["fichier"], "import-personnel/perso-a.txt");
    EXPECT_THROW(lire_registre_personnel(dossier.chemin(), nullptr), Erreur);
    chiffrement::ecrire_fichier_protege(chemin, {}, &cle);
    EXPECT_TRUE(lire_registre_personnel(dossier.chemin(), &cle).empty());
}

}  // namespace
}  // namespace tarvik::bibliotheque
