// Recall at 5 of the library search on real embeddings (the multilingual
// MiniLM the assistant pack carries): forty French and English questions of
// ours, each with the passages that answer it, over household passages and
// rows of INRAE's crop calendar. The hybrid search beside its two halves
// alone: full-text (FTS5, the same statement) and vectors alone. The hybrid
// must not do worse than the better half.
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <set>

#include "moteur/assistant/client_llama.h"
#include "moteur/base/sqlite.h"
#include "moteur/bibliotheque/recherche.h"
#include "moteur/commun/csv.h"
#include "tests/kit/bibliotheque.h"
#include "tests/kit/chemins.h"
#include "tests/kit/kit.h"
#include "tests/moteur/assistant/modeles_reels.h"

namespace tarvik::bibliotheque {
namespace {

using nlohmann::json;

// A crop-calendar row as a passage: the dataset's own words and week numbers.
std::string passage_potager(const std::vector<std::string>& entete, const std::vector<std::string>& ligne) {
    const auto champ = [&](std::string_view nom) {
        for (std::size_t i = 0; i < entete.size(); ++i)
            if (entete[i] == nom) return ligne.at(i);
        throw std::runtime_error("no column " + std::string(nom));
    };
    std::string t = champ("culture");
    if (!champ("culture_detail").empty()) t += " (" + champ("culture_detail") + ")";
    t += ", " + champ("type_planche") + " : " + champ("implantation") + " de la semaine " + champ("implantation_debut") +
         " à la semaine " + champ("implantation_fin");
    if (!champ("recolte_debut").empty())
        t += " ; récolte de la semaine " + champ("recolte_debut") + " à la semaine " + champ("recolte_fin");
    t += ".";
    if (!champ("notes_recolte").empty()) t += " " + champ("notes_recolte") + ".";
    return t;
}

struct Mesure {
    double hybride = 0, texte = 0, vecteurs = 0;
};

class RappelRecherche : public ::testing::Test {
protected:
    void SetUp() override { SAUTER_SANS_MODELES_REELS(); }
};

TEST_F(RappelRecherche, LaRechercheHybrideNeFaitPasMoinsBienQueSaMeilleureMoitie) {
    const json jeu = json::parse(test::lire_texte(fs::path(test::donnees_test()) / "bibliotheque/rappel.json"));
    auto base = base::Connexion::ouvrir(":memory:", base::Connexion::Acces::lecture_ecriture_creation);
    base.executer(test::sql_fixture("schema.sql"));

    std::map<std::string, std::string> titres;
    for (const auto& d : jeu["documents"]) {
        titres[d[0]] = d[1];
        base.preparer("INSERT INTO documents (id, titre, langue, domaine, redistribuable) VALUES (?1, ?2, ?3, 'survie', 'oui')")
            .lier(1, d[0].get<std::string>())
            .lier(2, d[1].get<std::string>())
            .lier(3, d[2].get<std::string>())
            .pas();
    }
    std::vector<std::tuple<std::int64_t, std::string, std::string>> passages;
    for (const auto& p : jeu["passages"]) passages.emplace_back(p[0], p[1], p[2]);
    const fs::path calendrier =
        fs::path(test::dossier_scripts()).parent_path() / "sources/potager/publiques/pepiniere_mesclun_v1.1_cycles_culture.csv";
    const auto lignes = lire_csv(test::lire_texte(calendrier));
    ASSERT_GT(lignes.size(), 100u);
    for (const auto& n : jeu["potager"]) {
        const std::string rang = std::to_string(n.get<int>());
        const auto it = std::find_if(lignes.begin(), lignes.end(), [&](const auto& l) { return l.at(0) == rang; });
        ASSERT_NE(it, lignes.end()) << rang;
        passages.emplace_back(1000 + n.get<int>(), "potager", passage_potager(lignes[0], *it));
    }

    const auto options = test::options_reelles(0);
    test::DossierTemporaire dossier;
    test::VariableTemporaire programme("PELMUN_LLAMA_SERVER", (test::dossier_llama() / "bin/llama-server").string());
    auto serveur = assistant::lancer_llama_server(test::modele_vecteurs_reel(), test::port_libre(),
                                                  assistant::ModeServeur::Vecteurs, options, dossier.chemin() / "vecteurs.log");
    // Embedded as the import embeds them: the document's title, a dash, the text.
    std::vector<std::string> textes;
    for (const auto& [id, document, texte] : passages) textes.push_back(titres[document] + " \u2014 " + texte);
    const auto vecteurs_passages = assistant::vecteurs_textes(serveur, textes);
    ASSERT_EQ(vecteurs_passages.size(), passages.size());
    for (std::size_t i = 0; i < passages.size(); ++i) {
        const auto& v = vecteurs_passages[i];
        std::vector<std::uint8_t> octets(v.size() * 4);
        std::memcpy(octets.data(), v.data(), octets.size());
        base.preparer("INSERT INTO passages (id, document_id, texte, vecteur) VALUES (?1, ?2, ?3, ?4)")
            .lier(1, std::get<0>(passages[i]))
            .lier(2, std::get<1>(passages[i]))
            .lier(3, std::get<2>(passages[i]))
            .lier(4, std::span<const std::uint8_t>(octets))
            .pas();
    }
    base.executer("INSERT INTO passages_fts (rowid, texte) SELECT id, texte FROM passages");
    const auto stockes = lire_vecteurs(base);
    ASSERT_EQ(stockes.size(), passages.size());

    std::vector<std::string> questions;
    for (const auto& q : jeu["questions"]) questions.push_back(q[0]);
    ASSERT_EQ(questions.size(), 40u);
    const auto vecteurs_questions = assistant::vecteurs_textes(serveur, questions);

    const auto rappel = [](const std::vector<std::int64_t>& trouves, const std::set<std::int64_t>& attendus) {
        std::size_t n = 0;
        for (auto id : trouves) n += attendus.count(id);
        return static_cast<double>(n) / static_cast<double>(attendus.size());
    };
    Mesure m;
    for (std::size_t i = 0; i < questions.size(); ++i) {
        std::set<std::int64_t> attendus;
        for (const auto& id : jeu["questions"][i][1]) attendus.insert(id.get<std::int64_t>());
        std::vector<std::int64_t> hybride, texte;
        for (const auto& p : rechercher_passages(base, stockes, questions[i], vecteurs_questions[i], 5)) hybride.push_back(p.id);
        if (const auto expression = expression_fts(questions[i])) {
            auto r = base.preparer("SELECT rowid FROM passages_fts WHERE passages_fts MATCH ?1 ORDER BY bm25(passages_fts) LIMIT 5");
            r.lier(1, *expression);
            while (r.pas()) texte.push_back(r.entier(0));
        }
        const auto vecteurs = plus_proches_vecteurs(stockes, vecteurs_questions[i], 5);
        m.hybride += rappel(hybride, attendus);
        m.texte += rappel(texte, attendus);
        m.vecteurs += rappel(vecteurs, attendus);
    }
    const double n = static_cast<double>(questions.size());
    m.hybride /= n, m.texte /= n, m.vecteurs /= n;
    std::cout << "recall@5 over " << questions.size() << " questions: hybrid " << m.hybride << ", FTS5 alone " << m.texte
              << ", vectors alone " << m.vecteurs << "\n";
    RecordProperty("rappel_hybride", std::to_string(m.hybride));
    RecordProperty("rappel_fts5", std::to_string(m.texte));
    RecordProperty("rappel_vecteurs", std::to_string(m.vecteurs));
    EXPECT_GE(m.hybride, std::max(m.texte, m.vecteurs));
    // Real embeddings find what a question means across both languages.
    EXPECT_GT(m.vecteurs, 0.8);
}

}  // namespace
}  // namespace tarvik::bibliotheque
