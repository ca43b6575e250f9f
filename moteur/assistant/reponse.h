// What crosses from the assistant to the interface: the tier that answered,
// the progress messages sent while an answer is prepared, and the answer
// record with its inner records, each written as JSON with every key always
// present in a fixed order (empty lists as [], absent values as null).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/bibliotheque/recherche.h"
#include "moteur/doses/bdpm.h"
#include "moteur/doses/conversions_unites.h"
#include "moteur/doses/ecarts_doses.h"
#include "moteur/doses/tables_medicaments.h"
#include "moteur/foyer/reglages.h"
#include "moteur/juridiction/reponses_loi.h"

namespace tarvik::assistant {

// The assistant tier: which models the device can run.
enum class Palier : std::uint8_t { complet = 0, leger = 1, minimal = 2, extraits_seuls = 3 };

// "complet", "leger", "minimal" or "extraits-seuls".
std::string_view serialiser_palier(Palier palier);

// One progress message: the servers start, the excerpts are searched, the
// answer is written, or the next piece of the preview (numbers masked): the
// page keeps the first `debut` UTF-16 units of its text and appends `ajout`
// (a masked number may change as its digits come, so a piece may start
// before the end of the last). `numero` counts the pieces from 1, so that a
// page tells a lost one.
struct Chargement {};
struct Recherche {};
struct Redaction {};
struct Texte {
    std::uint64_t numero = 0;
    std::uint64_t debut = 0;
    std::string ajout;
};
using MessageAuFil = std::variant<Chargement, Recherche, Redaction, Texte>;

nlohmann::ordered_json en_json(const MessageAuFil& message);

// Where an answer's progress messages go; never fails towards its caller.
using EnvoiMessage = std::function<void(const MessageAuFil&)>;

struct WikipediaPassage {
    std::string fichier;
    std::string chemin;
    std::string copie;
};

struct PassageReponse {
    std::int64_t id = 0;
    std::uint64_t numero = 0;  // the [n] it was given under
    std::string reference;
    std::string document_id;
    std::optional<std::int32_t> annee;
    std::string langue;
    std::string texte;
    bool cite = false;
    std::vector<doses::ConversionUnite> conversions;
    std::optional<WikipediaPassage> wikipedia;
};

struct EquivalentEtatsUnis {
    std::string cite;
    std::string generique;
    std::vector<std::string> marques;
    doses::Delivrance delivrance = doses::Delivrance::a_verifier;
    std::string mention;
    std::optional<std::string> rxcui;
    std::string date_verification;
};

struct EquivalentRoyaumeUni {
    std::string cite;
    std::string nom_royaume_uni;
    std::optional<std::string> remarque;
};

struct LoisEtatsUnis {
    std::optional<std::string> etat;
    bool etat_a_choisir = false;
    std::vector<juridiction::SujetLoi> sujets;
};

struct LoisRoyaumeUni {
    std::optional<std::string> nation;
    bool nation_a_choisir = false;
    std::string avertissement;
    std::vector<juridiction::SujetLoi> sujets;
};

struct ReponseAssistant {
    std::string question;
    std::string texte;  // empty when blocked
    bool bloquee = false;
    std::vector<std::string> nombres_non_sources;
    std::vector<std::string> doses_non_sourcees;
    bool refus = false;
    std::vector<PassageReponse> passages;
    std::string modele;  // the chat model's file name without extension
    std::uint64_t duree_ms = 0;
    std::vector<doses::ConversionUnite> conversions;
    std::vector<doses::EquivalentFrance> equivalents;
    std::vector<EquivalentEtatsUnis> equivalents_etats_unis;
    std::vector<EquivalentRoyaumeUni> equivalents_royaume_uni;
    std::optional<std::string> reglementation_locale;
    std::optional<LoisEtatsUnis> lois_etats_unis;
    std::optional<LoisRoyaumeUni> lois_royaume_uni;
    std::vector<doses::EcartDose> ecarts;
    Palier palier = Palier::extraits_seuls;
};

// The engine's answer, before the question handler adds sources, law and
// medicines to make it a ReponseAssistant.
struct Reponse {
    std::uint64_t duree_ms = 0;
    std::string question;
    std::string texte;
    std::vector<bibliotheque::Passage> passages;  // as numbered in the prompt
    std::vector<std::uint64_t> numeros_cites;
    std::vector<std::string> nombres_non_sources;
    std::vector<std::string> doses_non_sourcees;
    bool refus = false;
};

// The household sheet handed to an answer as its last excerpt (document id
// "foyer"); `poids_connus`: it gives at least one member's weight. Its text
// was written under `budget` bytes; `rediger` writes it again from the same
// lines under another, for a prompt short of room (without it the text
// stands as it is).
struct FicheFoyer {
    bibliotheque::Passage passage;
    bool poids_connus = false;
    std::size_t budget = 0;
    std::function<std::string(std::size_t budget)> rediger;
};

// Whole milliseconds since `debut` on the monotonic clock.
std::uint64_t duree_ms_depuis(std::chrono::steady_clock::time_point debut);

// The answer given at once to a question the refusal stage stops: its
// fixed text, no excerpt, the time since `debut`; nothing when the question
// may go on.
std::optional<Reponse> reponse_si_refusee(std::string_view question, foyer::Territoire territoire,
                                          std::chrono::steady_clock::time_point debut);

nlohmann::ordered_json en_json(const doses::ConversionUnite& conversion);
nlohmann::ordered_json en_json(const doses::EquivalentFrance& equivalent);
nlohmann::ordered_json en_json(const doses::EcartDose& ecart);
nlohmann::ordered_json en_json(const PassageReponse& passage);
nlohmann::ordered_json en_json(const EquivalentEtatsUnis& equivalent);
nlohmann::ordered_json en_json(const EquivalentRoyaumeUni& equivalent);
nlohmann::ordered_json en_json(const LoisEtatsUnis& lois);
nlohmann::ordered_json en_json(const LoisRoyaumeUni& lois);
nlohmann::ordered_json en_json(const ReponseAssistant& reponse);

// Stands between the streamed answer and the interface: each call gives the
// whole visible text so far; the preview (numbers masked, [n] kept) goes
// out as the piece that changed since the last one sent, only when 150 ms
// have passed since then (the first at once), and not when nothing changed.
class RelaisApercu {
public:
    using Montre = std::function<std::chrono::steady_clock::time_point()>;
    using Envoi = EnvoiMessage;

    static constexpr std::chrono::milliseconds intervalle{150};

    explicit RelaisApercu(Envoi envoi, Montre montre = std::chrono::steady_clock::now);

    void operator()(std::string_view texte_jusqu_ici);

private:
    Envoi envoi_;
    Montre montre_;
    std::chrono::steady_clock::time_point dernier_;
    std::string envoye_;  // the preview as the page holds it
    std::uint64_t pieces_ = 0;
};

}  // namespace tarvik::assistant
