// Each writing aid: its checks, its framed data and budget, then the
// post-processing of the cleaned text.
#include "app/redaction/aides_redaction.h"

#include <algorithm>

#include "app/reactions/apercu.h"
#include "moteur/assistant/nombres_textes.h"
#include "moteur/commun/erreurs_partagees.h"
#include "moteur/commun/texte.h"
#include "moteur/redaction/aides.h"
#include "radio/temps_antenne.h"

namespace tarvik::app::redaction {

namespace {

constexpr std::size_t max_message = 1200;
constexpr std::size_t max_phrase = 600;
constexpr std::size_t max_note = 4000;

std::string remplir(std::string modele, std::size_t a, std::size_t b) {
    for (std::size_t n : {a, b}) modele.replace(modele.find("{}"), 2, std::to_string(n));
    return modele;
}

TexteRedige rapport(const Generation& generation, Territoire territoire, const std::vector<LigneDatee>& lignes,
                    const Apercu& apercu, Aide aide, const char* vide_fr, const char* vide_en) {
    const bool anglais = en_anglais(territoire);
    BlocDate bloc = texte_lignes_datees(lignes);
    if (bloc.texte.empty()) throw erreur_selon_langue(anglais, vide_fr, vide_en);
    const auto non_blanche = [](const LigneDatee& l) { return !rogner_blancs(l.texte).empty(); };
    const auto non_blanches = static_cast<std::size_t>(std::count_if(lignes.begin(), lignes.end(), non_blanche));
    const auto dans_le_bloc = [](const BlocDate& b) {
        return static_cast<std::size_t>(std::count(b.texte.begin(), b.texte.end(), '\n')) + 1;
    };
    for (;;) {
        try {
            const std::string texte = rediger_avec_modele(generation, anglais, instructions(aide, anglais),
                                              bloc_donnees(entete(aide, anglais), bloc.texte), budget_rapport(bloc.texte), apercu);
            return {texte, comparer_nombres(bloc.texte, texte).ajoutes, {}, non_blanches - dans_le_bloc(bloc)};
        } catch (const InviteTropLongue&) {
            // Too long for the model's context: the newer half of the lines
            // stays, down to the newest line alone.
            const std::size_t voulues = dans_le_bloc(bloc) / 2;
            if (voulues == 0) throw;
            auto debut = lignes.end();
            for (std::size_t n = 0; debut != lignes.begin() && n < voulues;)
                if (non_blanche(*--debut)) ++n;
            bloc = texte_lignes_datees({debut, lignes.end()});
        }
    }
}

}  // namespace

TexteRedige rediger_reactions(const Generation& generation, Territoire territoire,
                              const preparation::FicheReaction& fiche, const Apercu& apercu) {
    const bool anglais = en_anglais(territoire);
    bool secours = false;
    for (const auto& p : fiche.priorites) secours = secours || p.cle == "secours";
    const auto etapes = [&](const std::string& texte) { return reactions::texte_apercu(texte, secours, territoire); };
    const std::string propre =
        rediger_avec_modele(generation, anglais, instructions(Aide::reactions, anglais),
                bloc_donnees(entete(Aide::reactions, anglais), fiche.source), 700,
                [&](const std::string& texte) { apercu(etapes(texte)); });
    std::string texte = etapes(propre);
    auto ajoutes = assistant::chiffres_non_sources(territoire, fiche.source, texte);
    return {std::move(texte), std::move(ajoutes), {}, 0};
}

TexteRedige point_de_situation(const Generation& generation, Territoire territoire,
                               const std::vector<LigneDatee>& lignes, const Apercu& apercu) {
    return rapport(generation, territoire, lignes, apercu, Aide::situation, "Aucune entrée du carnet à résumer.",
                   "No logbook entry to summarise.");
}

TexteRedige resumer_ecoute(const Generation& generation, Territoire territoire, const std::vector<LigneDatee>& lignes,
                           const Apercu& apercu) {
    return rapport(generation, territoire, lignes, apercu, Aide::ecoute, "Aucune transcription à résumer.",
                   "No transcription to summarise.");
}

nlohmann::ordered_json message_raccourci_en_json(const MessageRaccourci& m) {
    nlohmann::ordered_json j;
    j["texte"] = m.texte;
    j["nombres_ajoutes"] = m.nombres_ajoutes;
    j["nombres_perdus"] = m.nombres_perdus;
    j["lignes_ignorees"] = 0;
    j["octets_avant"] = m.octets_avant;
    j["octets_apres"] = m.octets_apres;
    j["trames_avant"] = m.trames_avant;
    j["trames_apres"] = m.trames_apres;
    return j;
}

MessageRaccourci raccourcir_message(const Generation& generation, Territoire territoire, std::string_view prereglage,
                                    std::string_view texte, bool prive, const Apercu& apercu) {
    const bool anglais = en_anglais(territoire);
    const std::string message = rogner_blancs(texte);
    const std::size_t c = nombre_caracteres(message);
    if (c == 0) throw erreur_selon_langue(anglais, "Écrivez ou dictez d'abord le message.", "Write or dictate the message first.");
    if (c > max_message)
        throw erreur_selon_langue(
            anglais, remplir("Message trop long pour être raccourci ({} caractères, {} au plus) : découpez-le.", c, max_message),
            remplir("Message too long to shorten ({} characters, {} at most): split it.", c, max_message));
    const std::string propre = rediger_avec_modele(generation, anglais, instructions(Aide::raccourci, anglais),
                                       bloc_donnees(entete(Aide::raccourci, anglais), message), budget_raccourci(c), apercu);
    MessageRaccourci r;
    r.texte = proposition_sur_une_ligne(propre);
    const auto avant = radio::evaluer_cout_texte(prereglage, message, prive);
    const auto apres = radio::evaluer_cout_texte(prereglage, r.texte, prive);
    r.octets_avant = avant.octets;
    r.trames_avant = avant.trames;
    r.octets_apres = apres.octets;
    r.trames_apres = apres.trames;
    auto nombres = comparer_nombres(message, r.texte);
    r.nombres_ajoutes = std::move(nombres.ajoutes);
    r.nombres_perdus = std::move(nombres.perdus);
    return r;
}

ArticleComplete completer_article_dicte(const Generation& generation, Territoire territoire, std::string_view texte,
                                        const saisie_vocale::ArticleDicte& article, std::string_view aujourdhui) {
    const bool anglais = en_anglais(territoire);
    const std::string phrase = rogner_blancs(texte);
    const std::size_t c = nombre_caracteres(phrase);
    if (c == 0 || c > max_phrase) throw erreur_selon_langue(anglais, "Dictez un seul article.", "Dictate a single item.");
    const std::string reponse = rediger_avec_modele(generation, anglais, instructions(Aide::article, anglais),
                                        bloc_article(aujourdhui, phrase, anglais), 300, [](const std::string&) {});
    return completer_article(article, reponse, phrase);
}

nlohmann::ordered_json compte_rendu_en_json(const CompteRendu& compte_rendu) {
    nlohmann::ordered_json j;
    j["texte"] = compte_rendu.texte;
    j["nombres_ajoutes"] = compte_rendu.nombres_ajoutes;
    return j;
}

CompteRendu rediger_compte_rendu(const Generation& generation, Territoire territoire, std::string_view note,
                                 const Apercu& apercu) {
    const bool anglais = en_anglais(territoire);
    const std::string propre_note = rogner_blancs(note);
    const std::size_t c = nombre_caracteres(propre_note);
    if (c == 0) throw erreur_selon_langue(anglais, "Écrivez ou dictez d'abord la note.", "Write or dictate the note first.");
    if (c > max_note)
        throw erreur_selon_langue(
            anglais,
            remplir("Note trop longue pour l'assistant ({} caractères, {} au plus) : découpez-la en plusieurs entrées.", c, max_note),
            remplir("Note too long for the assistant ({} characters, {} at most): split it into several entries.", c, max_note));
    std::string texte = rediger_avec_modele(generation, anglais, instructions(Aide::compte_rendu, anglais),
                                bloc_donnees(entete(Aide::compte_rendu, anglais), propre_note), budget_compte_rendu(c), apercu);
    auto ajoutes = comparer_nombres(propre_note, texte).ajoutes;
    return {std::move(texte), std::move(ajoutes)};
}

}  // namespace tarvik::app::redaction
