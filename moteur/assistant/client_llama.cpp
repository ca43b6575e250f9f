#include "moteur/assistant/client_llama.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>

#include "moteur/commun/erreur.h"
#include "moteur/commun/json_strict.h"
#include "moteur/commun/texte.h"

namespace tarvik::assistant {

using nlohmann::json;

namespace {

struct LibereCurl {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct LibereListe {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Curl = std::unique_ptr<CURL, LibereCurl>;
using ListeEnTetes = std::unique_ptr<curl_slist, LibereListe>;

constexpr std::string_view erreur_transport_fr = "le serveur du modèle de langue ne répond plus (détail dans le journal)";

// What an error answer's body may hold: enough for the server's own sentence.
constexpr std::size_t taille_max_erreur = 64 * 1024;

Curl nouvelle_poignee(const std::string& url) {
    static std::once_flag init;
    std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    Curl c(curl_easy_init());
    if (!c) throw Erreur("client HTTP indisponible", "HTTP client unavailable");
    curl_easy_setopt(c.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(c.get(), CURLOPT_PROTOCOLS_STR, "http");
    // The children are on the loopback: a proxy from the environment would see every prompt.
    curl_easy_setopt(c.get(), CURLOPT_NOPROXY, "*");
    curl_easy_setopt(c.get(), CURLOPT_NOSIGNAL, 1L);
    return c;
}

// One transfer: the body goes to `sortie` as it arrives, unless the status
// says failure, in which case it is kept (bounded) for the error.
struct Transfert {
    CURL* curl = nullptr;
    std::function<bool(std::string_view)> sortie;
    long statut = 0;
    bool echec_http = false;
    bool arrete = false;  // the reader wanted no more
    std::exception_ptr echec;  // the reader's error, thrown once curl has returned
    std::string corps_erreur;
};

std::size_t recevoir(char* donnees, std::size_t, std::size_t n, void* contexte) {
    auto& t = *static_cast<Transfert*>(contexte);
    if (t.statut == 0) {
        curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &t.statut);
        t.echec_http = t.statut >= 400;
    }
    if (t.echec_http) {
        t.corps_erreur.append(donnees, std::min(n, taille_max_erreur - std::min(taille_max_erreur, t.corps_erreur.size())));
        return n;
    }
    // Nothing may be thrown through libcurl's frames.
    try {
        if (t.sortie(std::string_view(donnees, n))) return n;
        t.arrete = true;
    } catch (...) {
        t.echec = std::current_exception();
    }
    return 0;  // ends the transfer
}

const json* champ(const json& objet, const char* nom) {
    if (!objet.is_object()) return nullptr;
    const auto it = objet.find(nom);
    return it == objet.end() ? nullptr : &*it;
}

// The server's own sentence, fit for a one-line message.
constexpr std::size_t longueur_max_raison = 500;

Erreur erreur_statut(const std::string& url, long statut, const std::string& corps) {
    const std::string contexte = url + ": status code " + std::to_string(statut);
    std::string raison;
    // llama-server says why in {"error": {"message": ...}}.
    try {
        const json j = lire_json_strict(corps);
        const json* err = champ(j, "error");
        const json* texte = err ? (err->is_string() ? err : champ(*err, "message")) : nullptr;
        if (texte && texte->is_string()) raison = texte->get<std::string>();
    } catch (const Erreur&) {
        raison = corps;
    }
    if (rogner_blancs_vue(raison).empty()) return Erreur(contexte);
    return Erreur(extrait_pour_message(rogner_blancs_vue(raison), longueur_max_raison)).avec_contexte(contexte);
}

// "15 minutes", "2 s", "300 ms": the limit as the sentence names it.
std::string texte_duree(std::chrono::milliseconds duree) {
    const auto ms = duree.count();
    if (ms >= 60'000 && ms % 60'000 == 0) return std::to_string(ms / 60'000) + " minutes";
    if (ms >= 1'000 && ms % 1'000 == 0) return std::to_string(ms / 1'000) + " s";
    return std::to_string(ms) + " ms";
}

Erreur erreur_duree_max(const std::string& url, std::chrono::milliseconds duree) {
    const std::string d = texte_duree(duree);
    return Erreur("réponse interrompue au bout de " + d + " : le modèle n'a pas fini d'écrire à temps",
                  "answer stopped after " + d + ": the model did not finish writing in time")
        .avec_contexte(url);
}

// A POST of `corps`, or a GET when there is none.
void envoyer(const RequeteLlama& requete, const json* corps, Transfert& t) {
    Curl c = nouvelle_poignee(requete.url);
    t.curl = c.get();
    ListeEnTetes liste;
    bool type_donne = false;
    for (const auto& [nom, valeur] : requete.en_tetes) {
        if (minuscules(nom) == "content-type") type_donne = true;
        const std::string ligne = nom + ": " + valeur;
        curl_slist* l = curl_slist_append(liste.get(), ligne.c_str());
        if (!l) throw Erreur("client HTTP indisponible", "HTTP client unavailable");
        (void)liste.release();
        liste.reset(l);
    }
    if (!type_donne) {
        curl_slist* l = curl_slist_append(liste.get(), "Content-Type: application/json");
        if (!l) throw Erreur("client HTTP indisponible", "HTTP client unavailable");
        (void)liste.release();
        liste.reset(l);
    }
    const std::string texte = corps ? corps->dump() : std::string();
    char detail[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c.get(), CURLOPT_HTTPHEADER, liste.get());
    if (corps) {
        curl_easy_setopt(c.get(), CURLOPT_POSTFIELDS, texte.data());
        curl_easy_setopt(c.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(texte.size()));
    } else {
        curl_easy_setopt(c.get(), CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(c.get(), CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(requete.agent.connexion.count() * 1000));
    // A read time-out, not an overall one: a long generation streams on as long as bytes come.
    curl_easy_setopt(c.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c.get(), CURLOPT_LOW_SPEED_TIME, static_cast<long>(requete.agent.lecture.count()));
    curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, recevoir);
    curl_easy_setopt(c.get(), CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c.get(), CURLOPT_ERRORBUFFER, detail);
    if (requete.agent.duree_max)
        curl_easy_setopt(c.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(requete.agent.duree_max->count()));
    const auto debut = std::chrono::steady_clock::now();
    const CURLcode code = curl_easy_perform(c.get());
    if (t.statut == 0) curl_easy_getinfo(c.get(), CURLINFO_RESPONSE_CODE, &t.statut);
    if (t.echec) std::rethrow_exception(t.echec);
    if (t.arrete) return;
    // curl may end a few milliseconds short of the bound it was given; a
    // stalled read ends on the read time-out, far from it.
    if (code == CURLE_OPERATION_TIMEDOUT && requete.agent.duree_max &&
        (std::chrono::steady_clock::now() - debut) * 20 >= *requete.agent.duree_max * 19)
        throw erreur_duree_max(requete.url, *requete.agent.duree_max);
    if (code != CURLE_OK) {
        // libcurl's English text is for the log; the user reads one sentence in their language.
        std::fprintf(stderr, "%s: %s\n", requete.url.c_str(), detail[0] ? detail : curl_easy_strerror(code));
        throw message_bilingue(std::string(erreur_transport_fr),
                               "the language model's server is not answering (details in the log)");
    }
    if (t.statut >= 400) throw erreur_statut(requete.url, t.statut, t.corps_erreur);
}


// choices[0].<cle>.content when it is text.
const std::string* contenu_choix(const json& morceau, const char* cle) {
    const json* choix = champ(morceau, "choices");
    if (!choix || !choix->is_array() || choix->empty()) return nullptr;
    const json* partie = champ((*choix)[0], cle);
    const json* contenu = partie ? champ(*partie, "content") : nullptr;
    return contenu && contenu->is_string() ? contenu->get_ptr<const std::string*>() : nullptr;
}

json poster_et_lire(const ServeurLlama& serveur, std::string_view chemin, const json& corps) {
    return lire_json_strict(poster_json(requete_llama(serveur, chemin), corps).corps);
}

std::string documents_du_passage(const bibliotheque::Passage& p) { return p.titre + "\n" + p.texte; }

Erreur reponse_trop_longue(std::size_t taille_max) {
    const std::string n = std::to_string(taille_max);
    return Erreur("réponse du modèle interrompue : plus de " + n + " octets",
                  "model answer stopped: more than " + n + " bytes");
}

}  // namespace

std::string_view texte_visible(std::string_view texte) {
    static constexpr std::string_view fin_reflexion = "</think>";
    const auto i = texte.find(fin_reflexion);
    return i == std::string_view::npos ? texte : texte.substr(i + fin_reflexion.size());
}

bool est_erreur_transport(const Erreur& e) {
    return !e.messages().empty() && e.messages().front().francais == erreur_transport_fr;
}

RequeteLlama requete_llama(const ServeurLlama& serveur, std::string_view chemin) {
    return RequeteLlama{serveur.url() + std::string(chemin), {{"Authorization", "Bearer " + serveur.cle()}},
                        serveur.agent()};
}

json corps_discussion(const std::vector<MessageDiscussion>& messages, std::uint32_t max_tokens, bool stream) {
    json liste = json::array();
    for (const auto& m : messages) liste.push_back({{"role", m.role}, {"content", m.content}});
    // json keeps its keys sorted: the body goes out in alphabetical order.
    return json{{"messages", std::move(liste)},
                {"temperature", 0.2},
                {"max_tokens", max_tokens},
                {"stream", stream},
                {"chat_template_kwargs", {{"enable_thinking", false}}}};
}

namespace {

ReponseLlama lire_reponse(const RequeteLlama& requete, const json* corps, std::size_t taille_max) {
    ReponseLlama r;
    Transfert t;
    t.sortie = [&r, taille_max](std::string_view octets) {
        if (octets.size() > taille_max - r.corps.size()) throw reponse_trop_longue(taille_max);
        r.corps.append(octets);
        return true;
    };
    envoyer(requete, corps, t);
    r.statut = t.statut;
    return r;
}

}  // namespace

ReponseLlama poster_json(const RequeteLlama& requete, const json& corps, std::size_t taille_max) {
    return lire_reponse(requete, &corps, taille_max);
}

bool LecteurFlux::recevoir(std::string_view octets) {
    if (fini_) return false;
    if (octets.size() > taille_max_flux - recus_) throw reponse_trop_longue(taille_max_flux);
    recus_ += octets.size();
    reste_.append(octets);
    std::size_t debut = 0;
    // Only the new bytes are searched: a long line is not read again at every piece.
    for (std::size_t fin; !fini_ && (fin = reste_.find('\n', std::max(debut, cherche_))) != std::string::npos;
         debut = fin + 1)
        ligne(std::string_view(reste_).substr(debut, fin - debut));
    reste_.erase(0, debut);
    cherche_ = reste_.size();
    if (!fini_ && reste_.size() > taille_max_ligne_flux) {
        const std::string n = std::to_string(taille_max_ligne_flux);
        throw Erreur("flux de discussion illisible : ligne de plus de " + n + " octets",
                     "unreadable chat stream: line of more than " + n + " bytes");
    }
    return !fini_;
}

void LecteurFlux::terminer() {
    if (!fini_ && !reste_.empty()) ligne(reste_);
    reste_.clear();
    fini_ = true;
}

void LecteurFlux::ligne(std::string_view ligne) {
    if (ligne.ends_with('\r')) ligne.remove_suffix(1);
    if (!est_utf8_valide(ligne))
        throw Erreur("flux de discussion illisible : texte non UTF-8", "unreadable chat stream: text is not UTF-8");
    if (ligne.size() < 5 || !ligne.starts_with("data:")) return;
    const std::string_view charge = rogner_blancs_vue(ligne.substr(5));
    if (charge == "[DONE]") {
        fini_ = true;
        return;
    }
    json morceau;
    try {
        morceau = lire_json_strict(charge);
    } catch (const Erreur& e) {
        throw e.avec_contexte("morceau de discussion illisible", "unreadable chat chunk");
    }
    if (const std::string* piece = contenu_choix(morceau, "delta")) {
        static constexpr std::string_view fin_reflexion = "</think>";
        const std::size_t avant = texte_.size();
        texte_.append(*piece);
        if (visible_) {
            visible_->append(*piece);
        } else {
            // The marker may straddle the previous piece and this one.
            const std::size_t i = texte_.find(fin_reflexion, avant - std::min(avant, fin_reflexion.size() - 1));
            if (i != std::string::npos) visible_ = texte_.substr(i + fin_reflexion.size());
        }
        if (au_fil_) au_fil_(visible_ ? *visible_ : texte_);
    }
}

std::string LecteurFlux::resultat() const { return rogner_blancs(texte_visible(texte_)); }

std::string lire_flux_discussion(const RequeteLlama& requete, const json& corps, const AuFil& au_fil) {
    LecteurFlux lecteur(au_fil);
    Transfert t;
    t.sortie = [&lecteur](std::string_view octets) { return lecteur.recevoir(octets); };
    envoyer(requete, &corps, t);
    lecteur.terminer();
    return lecteur.resultat();
}

std::string discuter_en_flux(const ServeurLlama& serveur, const std::vector<MessageDiscussion>& messages,
                             std::uint32_t max_tokens, const AuFil& au_fil) {
    return lire_flux_discussion(requete_llama(serveur, "/v1/chat/completions"),
                                corps_discussion(messages, max_tokens, true), au_fil);
}

std::string discuter(const ServeurLlama& serveur, const std::vector<MessageDiscussion>& messages) {
    const json j = poster_et_lire(serveur, "/v1/chat/completions", corps_discussion(messages, jetons_discuter, false));
    const std::string* contenu = contenu_choix(j, "message");
    if (!contenu) throw Erreur("réponse de discussion inattendue", "unexpected chat answer");
    return rogner_blancs(texte_visible(*contenu));
}

std::vector<std::vector<float>> lire_vecteurs(std::string_view corps, std::size_t nombre_textes) {
    const json j = lire_json_strict(corps);
    const Erreur inattendue("réponse d'embeddings inattendue", "unexpected embeddings answer");
    const json* data = champ(j, "data");
    if (!data || !data->is_array()) throw inattendue;
    std::vector<std::vector<float>> vecteurs(nombre_textes);
    for (const json& item : *data) {
        // An item that names no text of ours would overwrite another's vector.
        const json* index = champ(item, "index");
        if (!index || !index->is_number_integer() || index->get<std::int64_t>() < 0 ||
            (index->is_number_unsigned() ? index->get<std::uint64_t>() >= nombre_textes
                                         : static_cast<std::uint64_t>(index->get<std::int64_t>()) >= nombre_textes))
            throw inattendue;
        const json* embedding = champ(item, "embedding");
        if (!embedding || !embedding->is_array()) throw Erreur("vecteur manquant", "missing vector");
        std::vector<float> v;
        v.reserve(embedding->size());
        for (const json& x : *embedding) v.push_back(x.is_number() ? x.get<float>() : 0.0f);
        vecteurs[index->get<std::size_t>()] = std::move(v);
    }
    for (auto& v : vecteurs) {
        float s = 0;
        for (float x : v) s += x * x;
        if (s > 0) {
            const float n = std::sqrt(s);
            for (float& x : v) x /= n;
        }
    }
    return vecteurs;
}

std::vector<std::vector<float>> vecteurs_textes(const ServeurLlama& serveur, const std::vector<std::string>& textes) {
    const json corps{{"input", textes}, {"model", "pelmun"}};
    // Room for each text's vector at the largest dimension, and for the answer's other fields.
    const std::size_t taille_max = taille_max_reponse_llama + textes.size() * dimension_max_vecteurs * largeur_max_nombre;
    return lire_vecteurs(poster_json(requete_llama(serveur, "/v1/embeddings"), corps, taille_max).corps, textes.size());
}

std::vector<float> lire_scores(std::string_view corps, std::size_t nombre_documents) {
    const json j = lire_json_strict(corps);
    const json* results = champ(j, "results");
    if (!results || !results->is_array())
        throw Erreur("réponse de reclassement inattendue", "unexpected reranking answer");
    std::vector<float> scores(nombre_documents, std::numeric_limits<float>::lowest());
    for (const json& item : *results) {
        const json* index = champ(item, "index");
        if (!index) throw Erreur("index manquant", "missing index");
        if (!index->is_number_integer()) continue;
        if (index->is_number_unsigned() ? index->get<std::uint64_t>() >= nombre_documents
                                        : index->get<std::int64_t>() < 0 ||
                                              static_cast<std::uint64_t>(index->get<std::int64_t>()) >= nombre_documents)
            continue;
        const json* score = champ(item, "relevance_score");
        scores[index->get<std::size_t>()] =
            score && score->is_number() ? score->get<float>() : -std::numeric_limits<float>::infinity();
    }
    return scores;
}

std::vector<bibliotheque::Passage> reclasser_passages(const std::pair<std::string, std::string>& questions,
                                                      std::vector<bibliotheque::Passage> passages,
                                                      const ServeurLlama& serveur) {
    std::vector<bibliotheque::Passage> autres, anglais;
    for (auto& p : passages) (p.langue == "en" ? anglais : autres).push_back(std::move(p));
    std::vector<bibliotheque::Passage> resultat;
    for (auto [groupe, question] : {std::pair{&autres, &questions.first}, std::pair{&anglais, &questions.second}}) {
        if (groupe->empty()) continue;
        std::vector<std::string> documents;
        for (const auto& p : *groupe) documents.push_back(documents_du_passage(p));
        const json corps{{"query", *question}, {"documents", documents}, {"model", "pelmun"}};
        const auto scores = lire_scores(poster_json(requete_llama(serveur, "/v1/rerank"), corps).corps, groupe->size());
        for (std::size_t i = 0; i < groupe->size(); ++i) (*groupe)[i].score = scores[i];
        for (auto& p : *groupe) resultat.push_back(std::move(p));
    }
    return resultat;
}

std::size_t lire_nombre_jetons(std::string_view corps) {
    const json j = lire_json_strict(corps);
    const json* jetons = champ(j, "tokens");
    if (!jetons || !jetons->is_array())
        throw Erreur("réponse de découpage en jetons inattendue", "unexpected tokenizer answer");
    return jetons->size();
}

std::size_t compter_jetons(const ServeurLlama& serveur, std::string_view texte) {
    const json corps{{"content", std::string(texte)}};
    // A byte is one token at most, and a token id a few digits and a comma.
    const std::size_t taille_max = taille_max_reponse_llama + 12 * texte.size();
    return lire_nombre_jetons(poster_json(requete_llama(serveur, "/tokenize"), corps, taille_max).corps);
}

bool tient_dans_contexte(const ServeurLlama& serveur, const std::vector<MessageDiscussion>& messages,
                         std::uint32_t max_tokens) {
    const std::size_t contexte = serveur.contexte();
    if (contexte == 0) return true;
    if (contexte <= std::size_t{max_tokens} + jetons_gabarit) return false;
    const std::size_t place = contexte - max_tokens - jetons_gabarit;
    std::size_t octets = 0;
    for (const auto& m : messages) octets += m.content.size();
    // A token stands for one byte at least: messages no longer in bytes fit uncounted.
    if (octets <= place) return true;
    std::size_t jetons = 0;
    for (const auto& m : messages) {
        jetons += compter_jetons(serveur, m.content);
        if (jetons > place) return false;
    }
    return true;
}

std::optional<std::size_t> lire_contexte_emplacements(std::string_view corps) {
    const json j = lire_json_strict(corps);
    if (!j.is_array()) throw Erreur("réponse des emplacements inattendue", "unexpected slots answer");
    std::optional<std::size_t> contexte;
    for (const auto& e : j) {
        const json* n = e.is_object() ? champ(e, "n_ctx") : nullptr;
        if (!n || !n->is_number_unsigned() || n->get<std::uint64_t>() == 0)
            throw Erreur("réponse des emplacements inattendue", "unexpected slots answer");
        const auto v = static_cast<std::size_t>(std::min<std::uint64_t>(n->get<std::uint64_t>(), 1u << 30));
        contexte = contexte ? std::min(*contexte, v) : v;
    }
    return contexte;
}

std::optional<std::size_t> contexte_par_requete(const ServeurLlama& serveur) {
    try {
        return lire_contexte_emplacements(lire_reponse(requete_llama(serveur, "/slots"), nullptr, taille_max_erreur).corps);
    } catch (const Erreur&) {
        // A server that does not list its slots is taken at its word later.
        return std::nullopt;
    }
}

std::string couper_au_contexte(const ServeurLlama& serveur, std::string texte, std::size_t jetons_max) {
    // The marks an embeddings model adds around a text (CLS and SEP, or BOS and EOS).
    constexpr std::size_t marques = 2;
    if (jetons_max <= marques) return {};
    const std::size_t place = jetons_max - marques;
    if (texte.size() <= place) return texte;
    for (std::size_t jetons; (jetons = compter_jetons(serveur, texte)) > place;) {
        const std::size_t caracteres = nombre_caracteres(texte);
        // In proportion, a little under: tokens are not spread evenly.
        const std::size_t garder = std::min(caracteres - 1, caracteres * place / jetons * 19 / 20);
        texte = debut_caracteres(texte, garder);
    }
    return texte;
}

std::optional<long> statut_get(const std::string& url, std::chrono::milliseconds delai) {
    Curl c = nouvelle_poignee(url);
    curl_easy_setopt(c.get(), CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(delai.count()));
    curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, +[](char*, std::size_t, std::size_t n, void*) { return n; });
    if (curl_easy_perform(c.get()) != CURLE_OK) return std::nullopt;
    long statut = 0;
    curl_easy_getinfo(c.get(), CURLINFO_RESPONSE_CODE, &statut);
    return statut;
}

}  // namespace tarvik::assistant
