/*
 * Turns the assistant's records into JSON, builds the ready-made answer for a refused question,
 * and streams the preview of an answer being written. The JSON objects keep their keys in
 * insertion order, so the order of the assignments below is the order on the wire. Nested records
 * go through the small templates at the top, which call the matching en_json overload.
 * RelaisApercu remembers the last preview it sent and, on each call, sends the difference between
 * that and the new one.
 */
#include "moteur/assistant/reponse.h"

#include <algorithm>

#include "moteur/assistant/nombres_textes.h"
#include "moteur/assistant/refus.h"

namespace tarvik::assistant {

using nlohmann::ordered_json;

namespace {

// For values the JSON library converts by itself, such as strings and integers. Both branches name
// ordered_json so that the conditional has one type.
template <class T>
ordered_json optionnel(const std::optional<T>& valeur) {
    return valeur ? ordered_json(*valeur) : ordered_json(nullptr);
}

// For records that have their own en_json. Types from the doses namespace are not found by
// argument lookup, so their overloads must be declared before this template, as the header does.
template <class T>
ordered_json optionnel_json(const std::optional<T>& valeur) {
    return valeur ? en_json(*valeur) : ordered_json(nullptr);
}

template <class T>
ordered_json liste(const std::vector<T>& elements) {
    // A default-constructed ordered_json would be written as null; array() makes an empty list
    // come out as [].
    auto tableau = ordered_json::array();
    for (const auto& e : elements) tableau.push_back(en_json(e));
    return tableau;
}

ordered_json textes(const std::vector<std::string>& elements) {
    auto tableau = ordered_json::array();
    for (const auto& e : elements) tableau.push_back(e);
    return tableau;
}

}  // namespace

// There is no default case; extraits_seuls and any value outside the enumeration share the final
// return.
std::string_view serialiser_palier(Palier palier) {
    switch (palier) {
        case Palier::complet: return "complet";
        case Palier::leger: return "leger";
        case Palier::minimal: return "minimal";
        case Palier::extraits_seuls: break;
    }
    return "extraits-seuls";
}

ordered_json en_json(const MessageAuFil& message) {
    // std::visit needs an overload for each alternative, so a message type added to the variant
    // fails to compile until it is handled here.
    struct Ecrire {
        ordered_json operator()(const Chargement&) const { return {{"etape", "chargement"}}; }
        ordered_json operator()(const Recherche&) const { return {{"etape", "recherche"}}; }
        ordered_json operator()(const Redaction&) const { return {{"etape", "redaction"}}; }
        ordered_json operator()(const Texte& t) const {
            return {{"etape", "texte"}, {"numero", t.numero}, {"debut", t.debut}, {"ajout", t.ajout}};
        }
    };
    return std::visit(Ecrire{}, message);
}

ordered_json en_json(const doses::ConversionUnite& c) {
    ordered_json j;
    j["original"] = c.original;
    j["metrique"] = c.metrique;
    return j;
}

ordered_json en_json(const doses::EquivalentFrance& e) {
    ordered_json j;
    j["cite"] = e.cite;
    j["nom_france"] = e.nom_france;
    j["commercialisees"] = e.commercialisees;
    j["sans_ordonnance"] = e.sans_ordonnance;
    j["exemples"] = textes(e.exemples);
    j["conditions"] = textes(e.conditions);
    j["mise_a_jour"] = optionnel(e.mise_a_jour);
    return j;
}

ordered_json en_json(const doses::EcartDose& e) {
    ordered_json j;
    j["sujet"] = e.sujet;
    auto versions = ordered_json::array();
    for (const auto& v : e.versions) {
        ordered_json o;
        o["document_id"] = v.document_id;
        o["titre"] = v.titre;
        o["annee"] = optionnel(v.annee);
        o["valeurs"] = textes(v.valeurs);
        o["passages"] = v.passages;
        versions.push_back(std::move(o));
    }
    j["versions"] = std::move(versions);
    return j;
}

ordered_json en_json(const PassageReponse& p) {
    ordered_json j;
    j["id"] = p.id;
    j["numero"] = p.numero;
    j["reference"] = p.reference;
    j["document_id"] = p.document_id;
    j["annee"] = optionnel(p.annee);
    j["langue"] = p.langue;
    j["texte"] = p.texte;
    j["cite"] = p.cite;
    j["conversions"] = liste(p.conversions);
    // The key is written in both branches, as an object or as null, so a reader can rely on
    // finding it.
    if (p.wikipedia) {
        ordered_json w;
        w["fichier"] = p.wikipedia->fichier;
        w["chemin"] = p.wikipedia->chemin;
        w["copie"] = p.wikipedia->copie;
        j["wikipedia"] = std::move(w);
    } else {
        j["wikipedia"] = nullptr;
    }
    return j;
}

ordered_json en_json(const EquivalentEtatsUnis& e) {
    ordered_json j;
    j["cite"] = e.cite;
    j["generique"] = e.generique;
    j["marques"] = textes(e.marques);
    j["delivrance"] = doses::mot_delivrance(e.delivrance);
    j["mention"] = e.mention;
    j["rxcui"] = optionnel(e.rxcui);
    j["date_verification"] = e.date_verification;
    return j;
}

ordered_json en_json(const EquivalentRoyaumeUni& e) {
    ordered_json j;
    j["cite"] = e.cite;
    j["nom_royaume_uni"] = e.nom_royaume_uni;
    j["remarque"] = optionnel(e.remarque);
    return j;
}

ordered_json en_json(const LoisEtatsUnis& l) {
    ordered_json j;
    j["etat"] = optionnel(l.etat);
    j["etat_a_choisir"] = l.etat_a_choisir;
    // Receives the object after the keys above are set, so whatever it adds comes after them.
    juridiction::serialiser_fiche_loi_complete(j, l.sujets);
    return j;
}

ordered_json en_json(const LoisRoyaumeUni& l) {
    ordered_json j;
    j["nation"] = optionnel(l.nation);
    j["nation_a_choisir"] = l.nation_a_choisir;
    j["avertissement"] = l.avertissement;
    juridiction::serialiser_fiche_loi_complete(j, l.sujets);
    return j;
}

ordered_json en_json(const ReponseAssistant& r) {
    ordered_json j;
    j["question"] = r.question;
    j["texte"] = r.texte;
    j["bloquee"] = r.bloquee;
    j["nombres_non_sources"] = textes(r.nombres_non_sources);
    j["doses_non_sourcees"] = textes(r.doses_non_sourcees);
    j["refus"] = r.refus;
    j["passages"] = liste(r.passages);
    j["modele"] = r.modele;
    j["duree_ms"] = r.duree_ms;
    j["conversions"] = liste(r.conversions);
    j["equivalents"] = liste(r.equivalents);
    j["equivalents_etats_unis"] = liste(r.equivalents_etats_unis);
    j["equivalents_royaume_uni"] = liste(r.equivalents_royaume_uni);
    j["reglementation_locale"] = optionnel(r.reglementation_locale);
    j["lois_etats_unis"] = optionnel_json(r.lois_etats_unis);
    j["lois_royaume_uni"] = optionnel_json(r.lois_royaume_uni);
    j["ecarts"] = liste(r.ecarts);
    j["palier"] = serialiser_palier(r.palier);
    return j;
}

// Fields not set here keep their defaults, so a refusal carries no passages, citations or number
// lists.
std::optional<Reponse> reponse_si_refusee(std::string_view question, foyer::Territoire territoire,
                                          std::chrono::steady_clock::time_point debut) {
    auto texte = refus_question(question, territoire);
    if (!texte) return std::nullopt;
    Reponse r;
    r.question = std::string(question);
    r.texte = std::move(*texte);
    r.refus = true;
    r.duree_ms = duree_ms_depuis(debut);
    return r;
}

// Fractions are dropped, so 1.9 ms gives 1. The floor at 0 matters when `debut` lies ahead of the
// clock: -1 cast to unsigned would become 18446744073709551615.
std::uint64_t duree_ms_depuis(std::chrono::steady_clock::time_point debut) {
    const auto ecoule = std::chrono::steady_clock::now() - debut;
    return static_cast<std::uint64_t>(
        std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(ecoule).count()));
}

// Setting `dernier_` one interval back lets the first call through. It reads the member `montre_`,
// the parameter having been moved from, so `montre_` must stay declared before `dernier_`.
RelaisApercu::RelaisApercu(Envoi envoi, Montre montre)
    : envoi_(std::move(envoi)), montre_(std::move(montre)), dernier_(montre_() - intervalle) {}

namespace {

// The UTF-16 units of UTF-8 text: the page's string lengths.
std::uint64_t unites_utf16(std::string_view texte) {
    std::uint64_t n = 0;
    for (const char c : texte) {
        const auto o = static_cast<unsigned char>(c);
        // Continuation bytes (10xxxxxx) count for nothing, and a lead byte from 0xF0 opens a
        // four-byte character, which takes a surrogate pair. "é" (C3 A9) gives 1, an emoji (F0 9F
        // 98 80) gives 2.
        if ((o & 0xC0) != 0x80) n += o >= 0xF0 ? 2 : 1;
    }
    return n;
}

}  // namespace

void RelaisApercu::operator()(std::string_view texte_jusqu_ici) {
    const auto maintenant = montre_();
    // A call dropped here loses no text: the next one accepted compares the whole text with what
    // was sent.
    if (maintenant - dernier_ < intervalle) return;
    std::string apercu = masquer_nombres(texte_jusqu_ici);
    const auto [fin, _] = std::mismatch(apercu.begin(), apercu.end(), envoye_.begin(), envoye_.end());
    auto commun = static_cast<std::size_t>(fin - apercu.begin());
    // Both texts ended together, so they are equal. `dernier_` is left alone, and the next change
    // need not wait.
    if (commun == apercu.size() && commun == envoye_.size()) return;
    // A piece starts on a character.
    while (commun > 0 && commun < apercu.size() && (static_cast<unsigned char>(apercu[commun]) & 0xC0) == 0x80) --commun;
    dernier_ = maintenant;
    // With "dé a" sent and "dé bon" now, 4 bytes are common, so `debut` is 3 units and `ajout` is
    // "bon". If the new preview is just a shorter start of the old one, `ajout` is empty and
    // `debut` alone cuts the page's text.
    Texte piece{++pieces_, unites_utf16(std::string_view(apercu).substr(0, commun)), apercu.substr(commun)};
    // Moved only once the piece has copied its part out of `apercu`.
    envoye_ = std::move(apercu);
    envoi_(piece);
}

}  // namespace tarvik::assistant
