#include "app/bibliotheque/etat_import.h"

#include <gtest/gtest.h>

#include "app/demarrage/assemblage.h"
#include "app/demarrage/preparation.h"
#include "app/plateforme/trousseau_memoire.h"
#include "app/rapports/rapports.h"
#include "plugins/systeme/systeme.h"
#include "tests/app/doubles.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

TEST(EtatImportAuDemarrage, TheStartRegistersItFreeWithThePathsAndTheAssistant) {
    tarvik::test::DossierTemporaire racine;
    Noyau noyau(nullptr, "cle");
    noyau.etats().enregistrer(std::make_shared<Systeme>(Systeme{std::make_shared<FenetresSansProtection>(nullptr)}));
    preparer_application(noyau, {racine.chemin(), racine / "donnees"}, std::make_shared<TrousseauMemoire>());
    rapports_desactives = false;
    const auto import = noyau.etats().chercher<EtatImport>();
    ASSERT_TRUE(import);
    EXPECT_EQ(import->racine, racine.chemin());
    EXPECT_EQ(import->donnees, racine / "donnees");
    EXPECT_EQ(import->assistant, noyau.etats().chercher<EtatAssistant>());
    EXPECT_TRUE(import->verrou_import.try_lock());
    import->verrou_import.unlock();
}

}  // namespace
}  // namespace tarvik::app
