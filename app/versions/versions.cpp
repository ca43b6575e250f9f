#include "app/versions/versions.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <thread>

#include "app/commandes/arguments.h"
#include "app/commandes/langue.h"
#include "app/execution/execution.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"

namespace tarvik::app {

namespace {

constexpr std::uint64_t taille_build_maximale = 1ull << 30;

struct LibereCurl {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

struct ReponseHttp {
    long statut = 0;
    Octets corps;
};

struct Reception {
    Octets* corps;
    std::uint64_t limite;
    std::function<void(std::uint64_t, std::uint64_t)> progression;
};

std::size_t recevoir(char* donnees, std::size_t taille, std::size_t n, void* contexte) {
    auto* r = static_cast<Reception*>(contexte);
    if (r->corps->size() + taille * n > r->limite) return 0;  // ends the transfer
    r->corps->insert(r->corps->end(), donnees, donnees + taille * n);
    return taille * n;
}

int suivre(void* contexte, curl_off_t total, curl_off_t recu, curl_off_t, curl_off_t) {
    auto* r = static_cast<Reception*>(contexte);
    if (r->progression) r->progression(static_cast<std::uint64_t>(recu), static_cast<std::uint64_t>(total));
    return 0;
}

ReponseHttp obtenir(const std::string& url, std::chrono::seconds delai, std::uint64_t limite,
                    std::function<void(std::uint64_t, std::uint64_t)> progression = {}) {
    static std::once_flag init;
    std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, LibereCurl> curl(curl_easy_init());
    if (!curl) throw Erreur("client HTTP indisponible");
    ReponseHttp r;
    Reception reception{&r.corps, limite, std::move(progression)};
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, static_cast<long>(delai.count()));
    curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, "Tarvik/" TARVIK_VERSION);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, recevoir);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reception);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, suivre);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &reception);
    curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, reception.progression ? 0L : 1L);
    const CURLcode code = curl_easy_perform(curl.get());
    if (code != CURLE_OK) throw Erreur(std::string("téléchargement impossible : ") + curl_easy_strerror(code));
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &r.statut);
    return r;
}

// Whether `a` comes after `b` in semantic-version order (a release after its pre-releases).
bool plus_recente(const VersionSemantique& a, const VersionSemantique& b) {
    if (a.majeure != b.majeure) return a.majeure > b.majeure;
    if (a.mineure != b.mineure) return a.mineure > b.mineure;
    if (a.correctif != b.correctif) return a.correctif > b.correctif;
    const auto pre = [](const std::string& t) {
        const std::size_t tiret = t.find('-');
        return tiret == std::string::npos ? std::string() : t.substr(tiret + 1, t.find('+') - tiret - 1);
    };
    const std::string pa = pre(a.texte), pb = pre(b.texte);
    if (pa.empty() != pb.empty()) return pa.empty();
    return pa > pb;
}

std::uint64_t maintenant_ms() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

bool occupe(const std::string& etat) { return etat == "telechargement" || etat == "prete" || etat == "installation"; }

// The feed's answer: the newer build, nothing, or an Erreur.
std::optional<MiseAJourProposee> lire_document(const ReponseHttp& r, const ReglagesOrdinateur& reglages,
                                               const ClePubliqueMinisign& cle) {
    if (r.statut == 204) return std::nullopt;
    if (r.statut != 200) throw Erreur("le serveur des mises à jour répond " + std::to_string(r.statut));
    nlohmann::json doc = nlohmann::json::parse(r.corps.begin(), r.corps.end(), nullptr, false);
    if (!doc.is_object() || !doc.contains("version") || !doc["version"].is_string() || !doc.contains("url") ||
        !doc["url"].is_string())
        throw Erreur("document de mise à jour invalide");
    const VersionSemantique offerte = lire_version(doc["version"].get<std::string>());
    if (!plus_recente(offerte, reglages.version_courante)) return std::nullopt;
    if (!doc.contains("signature") || !doc["signature"].is_string() || doc["signature"].get<std::string>().empty())
        throw Erreur("mise à jour non signée refusée");
    MiseAJourProposee m{offerte.texte, doc["url"].get<std::string>(), lire_signature(doc["signature"].get<std::string>())};
    if (m.signature.id_cle != cle.id) throw Erreur("mise à jour signée avec une autre clé que celle de Tarvik");
    return m;
}

}  // namespace

nlohmann::ordered_json valeur_etat_version(const EtatVersion& e) {
    using nlohmann::ordered_json;
    return {{"etat", e.etat},
            {"version", e.version ? ordered_json(*e.version) : ordered_json(nullptr)},
            {"fait", e.fait},
            {"total", e.total},
            {"message", e.message ? ordered_json(*e.message) : ordered_json(nullptr)},
            {"verifie_le_ms", e.verifie_le_ms}};
}

Ordinateur::Ordinateur(ReglagesOrdinateur reglages, bool automatique, std::shared_ptr<PontInterface> pont)
    : reglages_(std::move(reglages)), automatique_(automatique), pont_(std::move(pont)) {
    etat_.etat = automatique ? "inconnu" : "manuelle";
}

nlohmann::ordered_json Ordinateur::etat() const {
    std::lock_guard v(mutex_);
    return valeur_etat_version(etat_);
}

void Ordinateur::emettre(const nlohmann::ordered_json& etat) const {
    if (pont_) pont_->emettre("tarvik-version-ordinateur", etat);
}

std::string Ordinateur::adresse_flux() const {
    std::string a = reglages_.mise_a_jour.adresse;
    for (const auto& [motif, valeur] : {std::pair<std::string, std::string>{"{{target}}", reglages_.cible},
                                        {"{{arch}}", reglages_.architecture}})
        for (std::size_t i = a.find(motif); i != std::string::npos; i = a.find(motif, i + valeur.size()))
            a.replace(i, motif.size(), valeur);
    return a;
}

bool Ordinateur::verifier() {
    if (!automatique_) return true;
    {
        std::lock_guard v(mutex_);
        if (occupe(etat_.etat)) return true;
    }
    std::optional<MiseAJourProposee> resultat;
    bool echec = false;
    try {
        if (reglages_.mise_a_jour.adresse.empty() || reglages_.mise_a_jour.cle_publique.empty())
            throw Erreur("mises à jour désactivées dans cette version");
        const ClePubliqueMinisign cle = lire_cle_publique(reglages_.mise_a_jour.cle_publique);
        resultat = lire_document(obtenir(adresse_flux(), reglages_.delai_requete, 1 << 20), reglages_, cle);
    } catch (const std::exception&) {
        echec = true;  // only the state tells: the sentence is not kept
    }
    nlohmann::ordered_json charge;
    {
        std::lock_guard v(mutex_);
        if (!occupe(etat_.etat)) {
            if (echec) {
                if (etat_.etat != "disponible") etat_.etat = "indisponible", etat_.message.reset();
            } else {
                etat_.etat = resultat ? "disponible" : "a-jour";
                etat_.version = resultat ? std::optional<std::string>(resultat->version) : std::nullopt;
                etat_.message.reset();
                etat_.fait = etat_.total = 0;
                etat_.verifie_le_ms = maintenant_ms();
                proposee_ = std::move(resultat);
            }
        }
        charge = valeur_etat_version(etat_);
    }
    emettre(charge);
    return !echec;
}

nlohmann::ordered_json Ordinateur::telecharger() {
    MiseAJourProposee m;
    nlohmann::ordered_json charge;
    {
        std::lock_guard v(mutex_);
        if (!proposee_ || (etat_.etat != "disponible" && etat_.etat != "echec"))
            throw Erreur("Aucune mise à jour de Tarvik à télécharger.");
        m = *proposee_;
        etat_.etat = "telechargement";
        etat_.fait = etat_.total = 0;
        etat_.message.reset();
        charge = valeur_etat_version(etat_);
    }
    emettre(charge);
    std::uint64_t dernier_pourcent = 0;
    const auto progression = [&](std::uint64_t recu, std::uint64_t total) {
        nlohmann::ordered_json etape;
        {
            std::lock_guard v(mutex_);
            etat_.fait = recu;
            etat_.total = total;
            const std::uint64_t pourcent = total ? recu * 100 / total : 0;
            if (pourcent <= dernier_pourcent) return;
            dernier_pourcent = pourcent;
            etape = valeur_etat_version(etat_);
        }
        emettre(etape);
    };
    try {
        const ClePubliqueMinisign cle = lire_cle_publique(reglages_.mise_a_jour.cle_publique);
        ReponseHttp r = obtenir(m.url, std::chrono::hours(1), taille_build_maximale, progression);
        if (r.statut != 200) throw Erreur("le serveur des mises à jour répond " + std::to_string(r.statut));
        verifier_signature(cle, m.signature, r.corps);
        auto build = std::make_shared<const Octets>(std::move(r.corps));
        std::lock_guard v(mutex_);
        telechargee_ = std::move(build);
        etat_.etat = "prete";
        etat_.fait = etat_.total = telechargee_->size();
        charge = valeur_etat_version(etat_);
    } catch (const Erreur& e) {
        {
            std::lock_guard v(mutex_);
            etat_.etat = "echec";
            etat_.message = "Téléchargement de la mise à jour : " + e.texte(Langue::francais);
            charge = valeur_etat_version(etat_);
        }
        emettre(charge);
        throw Erreur(charge["message"].get<std::string>());
    }
    emettre(charge);
    return charge;
}

nlohmann::ordered_json Ordinateur::installer() {
    std::shared_ptr<const Octets> build;
    nlohmann::ordered_json charge;
    {
        std::lock_guard v(mutex_);
        if (etat_.etat != "prete" || !telechargee_) throw Erreur("Aucune mise à jour de Tarvik prête à installer.");
        build = telechargee_;
        etat_.etat = "installation";
        charge = valeur_etat_version(etat_);
    }
    emettre(charge);
    try {
        if (reglages_.executable.empty()) throw Erreur("emplacement du programme inconnu");
        // Same folder, then rename: the running program keeps its old file open.
        ecrire_fichier_atomique(reglages_.executable, *build, ModeFichier::prive);
        if (::chmod(reglages_.executable.c_str(), 0755) != 0)
            throw Erreur::systeme("droits de " + reglages_.executable.string(), errno);
    } catch (const Erreur& e) {
        std::lock_guard v(mutex_);
        telechargee_.reset();
        etat_.etat = "echec";
        etat_.message = "Installation de la mise à jour : " + e.texte(Langue::francais);
        charge = valeur_etat_version(etat_);
    }
    emettre(charge);
    if (charge["etat"] == "echec") throw Erreur(charge["message"].get<std::string>());
    if (arreter_services) arreter_services();
    if (redemarrer) redemarrer();
    return charge;
}

void verifier_version_bloquant(std::shared_ptr<Ordinateur> ordinateur) {
    using namespace std::chrono;
    auto prochaine = system_clock::now() + seconds(30);
    while (true) {
        do std::this_thread::sleep_for(seconds(60));
        while (system_clock::now() < prochaine);
        const bool reussie = ordinateur->verifier();
        prochaine = system_clock::now() + (reussie ? seconds(21600) : seconds(600));
    }
}

std::string architecture_du_programme() {
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "aarch64";
#else
    return "inconnue";
#endif
}

namespace {

class PluginVersions final : public Plugin {
public:
    PluginVersions(std::shared_ptr<Ordinateur> ordinateur, Execution& execution)
        : ordinateur_(std::move(ordinateur)), execution_(execution) {}

    bool traiter(std::string_view commande, Appel&& appel) override {
        std::function<nlohmann::ordered_json(Ordinateur&)> corps;
        if (commande == "etat") corps = [](Ordinateur& o) { return o.etat(); };
        else if (commande == "verifier") corps = [](Ordinateur& o) { o.verifier(); return o.etat(); };
        else if (commande == "telecharger") corps = [](Ordinateur& o) { return o.telecharger(); };
        else if (commande == "installer") corps = [](Ordinateur& o) { return o.installer(); };
        else return false;
        auto tache = std::make_shared<Appel>(std::move(appel));
        execution_.bloquant([o = ordinateur_, tache, corps = std::move(corps)] {
            try {
                tache->reponse.reussir(corps(*o));
            } catch (...) {
                tache->reponse.echouer(message_erreur(std::current_exception(), tache->nom));
            }
        });
        return true;
    }

private:
    std::shared_ptr<Ordinateur> ordinateur_;
    Execution& execution_;
};

}  // namespace

void preparer_plugin_versions(Noyau& noyau, ReglagesOrdinateur reglages, bool automatique,
                              std::function<void()> arreter_services, std::function<void()> redemarrer) {
    auto ordinateur = std::make_shared<Ordinateur>(std::move(reglages), automatique, noyau.pont());
    ordinateur->arreter_services = std::move(arreter_services);
    ordinateur->redemarrer = std::move(redemarrer);
    if (!noyau.etats().enregistrer(ordinateur)) ordinateur = noyau.etats().chercher<Ordinateur>();
    noyau.ajouter_plugin("versions", std::make_unique<PluginVersions>(ordinateur, noyau.execution()));
    if (automatique) lancer_fil("versions", [ordinateur] { verifier_version_bloquant(ordinateur); });
}

}  // namespace tarvik::app
