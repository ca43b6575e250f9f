#include "app/versions/versions.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <thread>

#include "app/commandes/arguments.h"
#include "app/commandes/langue.h"
#include "app/execution/execution.h"
#include "app/versions/lecture.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"

namespace tarvik::app {

namespace {

constexpr std::size_t taille_document_maximale = 1 << 20;

struct LibereCurl {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct LibereEntetes {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// A client with what both requests share: protocols, redirects to https only, user agent.
std::unique_ptr<CURL, LibereCurl> client_http(const std::string& url) {
    static std::once_flag init;
    std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, LibereCurl> curl(curl_easy_init());
    if (!curl) throw Erreur("client HTTP indisponible");
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, "Tarvik/" TARVIK_VERSION);
    return curl;
}

std::string texte_curl(CURLcode code, const char* detail) {
    return detail[0] ? std::string(detail) : std::string(curl_easy_strerror(code));
}

struct ReponseHttp {
    long statut = 0;
    Octets corps;
};

std::size_t recevoir_document(char* donnees, std::size_t taille, std::size_t n, void* contexte) {
    auto* corps = static_cast<Octets*>(contexte);
    if (corps->size() + taille * n > taille_document_maximale) return 0;  // ends the transfer
    corps->insert(corps->end(), donnees, donnees + taille * n);
    return taille * n;
}

// The feed's document: a small answer, the whole request bounded by `delai`.
ReponseHttp lire_flux(const std::string& url, std::chrono::seconds delai) {
    auto curl = client_http(url);
    ReponseHttp r;
    char detail[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, static_cast<long>(delai.count()));
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, recevoir_document);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &r.corps);
    const CURLcode code = curl_easy_perform(curl.get());
    if (code != CURLE_OK) throw Erreur("flux des mises à jour injoignable : " + texte_curl(code, detail));
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &r.statut);
    return r;
}

Erreur erreur_installation_systeme() {
    return message_bilingue(
        "Tarvik est installé par le système et ne peut pas se mettre à jour lui-même : mettez-le à jour avec le "
        "gestionnaire de paquets du système.",
        "Tarvik was installed by the system and cannot update itself: update it with the system's package manager.");
}

bool refus_de_droits(int numero) { return numero == EACCES || numero == EPERM || numero == EROFS; }

class Descripteur {
public:
    explicit Descripteur(int fd) : fd_(fd) {}
    ~Descripteur() { fermer(); }
    Descripteur(const Descripteur&) = delete;
    Descripteur& operator=(const Descripteur&) = delete;
    int get() const { return fd_; }
    int fermer() {
        const int r = fd_ >= 0 ? ::close(fd_) : 0;
        fd_ = -1;
        return r;
    }

private:
    int fd_;
};

// The build's download into an open file, as the curl callbacks see it.
struct Reception {
    CURL* curl = nullptr;
    int fd = -1;
    std::string chemin;
    std::uint64_t recu = 0;
    std::optional<std::uint64_t> annoncee;
    std::uint64_t maximum = 0;
    std::chrono::seconds silence_max{30};
    std::chrono::steady_clock::time_point dernier_octet;
    bool statut_verifie = false;
    std::optional<Erreur> erreur;  // why a callback ended the transfer
    std::function<void(std::uint64_t, std::optional<std::uint64_t>)> progression;
};

std::size_t arreter(Reception* r, Erreur e) {
    r->erreur = std::move(e);
    return 0;  // curl ends the transfer
}

std::size_t recevoir_entete(char* donnees, std::size_t taille, std::size_t n, void* contexte) {
    auto* r = static_cast<Reception*>(contexte);
    const std::string_view ligne(donnees, taille * n);
    r->dernier_octet = std::chrono::steady_clock::now();
    static constexpr std::string_view nom = "content-length:";
    if (ligne.starts_with("HTTP/")) {
        r->annoncee.reset();  // a new answer (after a redirect) brings its own size
    } else if (ligne.size() >= nom.size() &&
               std::equal(nom.begin(), nom.end(), ligne.begin(),
                          [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); })) {
        r->annoncee = lire_taille_annoncee(ligne.substr(nom.size()));
    }
    return taille * n;
}

std::size_t recevoir_morceau(char* donnees, std::size_t taille, std::size_t n, void* contexte) {
    auto* r = static_cast<Reception*>(contexte);
    const std::size_t longueur = taille * n;
    if (!r->statut_verifie) {
        long statut = 0;
        curl_easy_getinfo(r->curl, CURLINFO_RESPONSE_CODE, &statut);
        if (statut < 200 || statut > 299) return arreter(r, Erreur(description_statut_refuse(statut)));
        if (r->annoncee && *r->annoncee > r->maximum)
            return arreter(r, Erreur("la mise à jour annonce " + std::to_string(*r->annoncee) + " octets, plus que les " +
                                     std::to_string(r->maximum) + " permis"));
        r->statut_verifie = true;
    }
    if (r->annoncee && r->recu + longueur > *r->annoncee)
        return arreter(r, Erreur("le serveur envoie plus que les " + std::to_string(*r->annoncee) + " octets annoncés"));
    if (r->recu + longueur > r->maximum)
        return arreter(r, Erreur("la mise à jour dépasse " + std::to_string(r->maximum) + " octets"));
    for (std::size_t ecrit = 0; ecrit < longueur;) {
        const ssize_t k = ::write(r->fd, donnees + ecrit, longueur - ecrit);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) return arreter(r, Erreur::systeme("écriture de " + r->chemin, errno));
        ecrit += static_cast<std::size_t>(k);
    }
    r->recu += longueur;
    r->dernier_octet = std::chrono::steady_clock::now();
    try {
        if (r->progression) r->progression(r->recu, r->annoncee);
    } catch (const std::exception& e) {
        return arreter(r, Erreur(e.what()));  // nothing may cross curl's C frames
    }
    return longueur;
}

// Ends a transfer that has been silent too long; the body as a whole has no deadline.
int surveiller(void* contexte, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* r = static_cast<Reception*>(contexte);
    if (std::chrono::steady_clock::now() - r->dernier_octet <= r->silence_max) return 0;
    r->erreur = Erreur("aucun octet reçu depuis " + std::to_string(r->silence_max.count()) + " s");
    return 1;
}

// The build's file, verified where it lies (mapped, not read into memory).
void verifier_fichier(const ClePubliqueMinisign& cle, const SignatureMinisign& signature, const fs::path& chemin) {
    Descripteur fd(::open(chemin.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0) throw Erreur::systeme("lecture de " + chemin.string(), errno);
    struct stat s {};
    if (::fstat(fd.get(), &s) != 0) throw Erreur::systeme("lecture de " + chemin.string(), errno);
    const auto taille = static_cast<std::size_t>(s.st_size);
    if (taille == 0) return verifier_signature(cle, signature, {});
    void* carte = ::mmap(nullptr, taille, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (carte == MAP_FAILED) throw Erreur::systeme("lecture de " + chemin.string(), errno);
    struct Liberer {
        void* p;
        std::size_t n;
        ~Liberer() { ::munmap(p, n); }
    } liberer{carte, taille};
    verifier_signature(cle, signature, std::span(static_cast<const std::uint8_t*>(carte), taille));
}

// The failure's sentence as the state keeps it.
std::string description(const std::exception& e) {
    if (const auto* erreur = dynamic_cast<const Erreur*>(&e)) return erreur->texte(Langue::francais);
    return e.what();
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

// The feed's answer: the newer build, nothing, or an Erreur. A newer build
// is offered only when its signature is by our key and names its version.
std::optional<MiseAJourProposee> lire_offre(const ReponseHttp& r, const ReglagesOrdinateur& reglages,
                                            const ClePubliqueMinisign& cle) {
    if (r.statut == 204) return std::nullopt;
    if (r.statut != 200) throw Erreur("le serveur des mises à jour répond " + std::to_string(r.statut));
    const DocumentFlux doc = lire_document_flux(r.corps);
    const VersionSemantique offerte = lire_version(doc.version);
    if (!plus_recente(offerte, reglages.version_courante)) return std::nullopt;
    if (doc.signature.empty()) throw Erreur("mise à jour non signée refusée");
    MiseAJourProposee m{offerte.texte, doc.url, lire_signature(doc.signature)};
    verifier_commentaire_signe(cle, m.signature);
    if (version_signee(m.signature.commentaire_fiable) != doc.version)
        throw Erreur("la signature de la mise à jour est celle d'une autre version");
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
    // Nothing of a download outlives the run that made it.
    if (!reglages_.executable.empty()) {
        std::error_code ec;
        fs::remove(fichier_telechargement(), ec);
    }
}

fs::path Ordinateur::fichier_telechargement() const {
    return reglages_.executable.string() + ".telechargement";
}

nlohmann::ordered_json Ordinateur::etat() const {
    std::lock_guard v(mutex_);
    return valeur_etat_version(etat_);
}

void Ordinateur::emettre(const nlohmann::ordered_json& etat) const {
    try {
        if (pont_) pont_->emettre("tarvik-version-ordinateur", etat);
    } catch (const std::exception&) {
        // A page that cannot hear the event reads the state again.
    }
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
        resultat = lire_offre(lire_flux(adresse_flux(), reglages_.delai_requete), reglages_, cle);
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
        if (etat_.etat == "telechargement") return valeur_etat_version(etat_);
        if (!proposee_ || (etat_.etat != "disponible" && etat_.etat != "echec"))
            throw Erreur("Aucune nouvelle version à télécharger.");
        m = *proposee_;
        etat_.etat = "telechargement";
        etat_.fait = etat_.total = 0;
        etat_.message.reset();
        charge = valeur_etat_version(etat_);
    }
    emettre(charge);
    auto travail = [soi = shared_from_this(), m = std::move(m)]() mutable { soi->telecharger_installeur(std::move(m)); };
    // A thread of its own: the download may outlast the command by far.
    if (!lancer_fil("téléchargement de la mise à jour", travail)) travail();
    return charge;
}

void Ordinateur::recevoir_build(const MiseAJourProposee& m, const fs::path& fichier) {
    const ClePubliqueMinisign cle = lire_cle_publique(reglages_.mise_a_jour.cle_publique);
    std::error_code ec;
    fs::remove(fichier, ec);
    Descripteur fd(::open(fichier.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.get() < 0) {
        if (refus_de_droits(errno)) throw erreur_installation_systeme();
        throw Erreur::systeme("création de " + fichier.string(), errno);
    }
    std::optional<std::uint64_t> dernier_pourcent;
    Reception r;
    r.fd = fd.get();
    r.chemin = fichier.string();
    r.maximum = reglages_.taille_maximale;
    r.silence_max = reglages_.delai_requete;
    r.dernier_octet = std::chrono::steady_clock::now();
    r.progression = [&](std::uint64_t recu, std::optional<std::uint64_t> annoncee) {
        // Only a known size gives percentages; one event for each new one.
        if (!annoncee || *annoncee == 0) return;
        const std::uint64_t pourcent = recu * 100 / *annoncee;
        if (dernier_pourcent == pourcent) return;
        dernier_pourcent = pourcent;
        nlohmann::ordered_json etape;
        {
            std::lock_guard v(mutex_);
            etat_.fait = recu;
            etat_.total = *annoncee;
            etape = valeur_etat_version(etat_);
        }
        emettre(etape);
    };
    auto curl = client_http(m.url);
    r.curl = curl.get();
    std::unique_ptr<curl_slist, LibereEntetes> entetes(curl_slist_append(nullptr, "Accept: application/octet-stream"));
    char detail[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, entetes.get());
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, static_cast<long>(reglages_.delai_requete.count()));
    curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, recevoir_entete);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &r);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, recevoir_morceau);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &r);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, surveiller);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &r);
    curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
    const CURLcode code = curl_easy_perform(curl.get());
    if (r.erreur) throw *r.erreur;
    if (code != CURLE_OK) throw Erreur(texte_curl(code, detail));
    long statut = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &statut);
    if (statut < 200 || statut > 299) throw Erreur(description_statut_refuse(statut));
    if (::fsync(fd.get()) != 0 || fd.fermer() != 0) throw Erreur::systeme("écriture de " + fichier.string(), errno);
    verifier_fichier(cle, m.signature, fichier);
}

void Ordinateur::telecharger_installeur(MiseAJourProposee m) {
    nlohmann::ordered_json charge;
    const fs::path fichier = fichier_telechargement();
    try {
        if (reglages_.executable.empty()) throw Erreur("emplacement du programme inconnu");
        recevoir_build(m, fichier);
        std::lock_guard v(mutex_);
        telechargee_ = fichier;
        etat_.etat = "prete";
        charge = valeur_etat_version(etat_);
    } catch (const std::exception& e) {
        std::error_code ec;
        if (!reglages_.executable.empty()) fs::remove(fichier, ec);
        std::lock_guard v(mutex_);
        etat_.etat = "echec";
        etat_.message = "Téléchargement interrompu : " + description(e);
        charge = valeur_etat_version(etat_);
    }
    emettre(charge);
}

nlohmann::ordered_json Ordinateur::installer() {
    fs::path build;
    SignatureMinisign signature;
    nlohmann::ordered_json charge;
    {
        std::lock_guard v(mutex_);
        if (etat_.etat != "prete" || !telechargee_ || !proposee_) throw Erreur("Aucune nouvelle version téléchargée.");
        build = *telechargee_;
        signature = proposee_->signature;
        etat_.etat = "installation";
        charge = valeur_etat_version(etat_);
    }
    emettre(charge);
    try {
        if (reglages_.executable.empty()) throw Erreur("emplacement du programme inconnu");
        // A program whose folder this user cannot write belongs to the system's packages.
        if (::faccessat(AT_FDCWD, reglages_.executable.parent_path().c_str(), W_OK, AT_EACCESS) != 0 &&
            refus_de_droits(errno))
            throw erreur_installation_systeme();
        // Checked again right before it takes the program's place.
        verifier_fichier(lire_cle_publique(reglages_.mise_a_jour.cle_publique), signature, build);
        if (::chmod(build.c_str(), 0755) != 0) throw Erreur::systeme("droits de " + build.string(), errno);
        // Same folder, so one rename: the running program keeps its old file open.
        if (::rename(build.c_str(), reglages_.executable.c_str()) != 0) {
            if (refus_de_droits(errno)) throw erreur_installation_systeme();
            throw Erreur::systeme("mise en place de " + reglages_.executable.string(), errno);
        }
    } catch (const std::exception& e) {
        std::error_code ec;
        fs::remove(build, ec);
        {
            std::lock_guard v(mutex_);
            telechargee_.reset();
            etat_.etat = "echec";
            etat_.message = "Installation impossible : " + description(e);
            charge = valeur_etat_version(etat_);
        }
        emettre(charge);
        if (const auto* erreur = dynamic_cast<const Erreur*>(&e)) throw *erreur;
        throw Erreur(description(e));
    }
    try {
        synchroniser_dossier(reglages_.executable.parent_path());
    } catch (const Erreur&) {
        // The new build is in place; only its durability across a power cut is left to the system.
    }
    if (arreter_services) arreter_services();
    if (redemarrer) redemarrer();
    return charge;
}

nlohmann::ordered_json aiguiller_commande_versions(Ordinateur& o, std::string_view commande) {
    if (commande == "etat") return o.etat();
    if (commande == "verifier") {
        o.verifier();
        return o.etat();
    }
    if (commande == "telecharger") return o.telecharger();
    if (commande == "installer") return o.installer();
    throw Erreur("commande inconnue : " + std::string(commande));
}

void boucle_verifications(const std::function<bool()>& verifier, const HorlogeVersions& horloge) {
    using namespace std::chrono;
    // The monotonic clock: a wall clock set back would stop the checks for as long.
    auto prochaine = horloge.maintenant() + seconds(30);
    while (true) {
        do horloge.dormir(seconds(60));
        while (horloge.maintenant() < prochaine);
        const bool reussie = verifier();
        prochaine = horloge.maintenant() + (reussie ? seconds(21600) : seconds(600));
    }
}

void verifier_version_bloquant(std::shared_ptr<Ordinateur> ordinateur) {
    boucle_verifications([&ordinateur] { return ordinateur->verifier(); }, HorlogeVersions{});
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
        auto tache = std::make_shared<Appel>(std::move(appel));
        execution_.bloquant([o = ordinateur_, tache, commande = std::string(commande)] {
            try {
                tache->reponse.reussir(aiguiller_commande_versions(*o, commande));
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

ReglagesOrdinateur reglages_ordinateur(const ContexteApplication& contexte) {
    ReglagesOrdinateur reglages;
    reglages.mise_a_jour = contexte.mise_a_jour;
    reglages.version_courante = contexte.version;
    reglages.architecture = architecture_du_programme();
    return reglages;
}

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
