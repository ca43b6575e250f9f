/*
 * Moves the sharing state between memory and its folder: it loads, replaces and clears the held
 * state, reads and writes the settings and offer records, reads received files back, and publishes
 * offers. Settings and offers are written under a provisional name, then renamed, so readers never
 * meet a half-written record. Code that touches the transfer list or the deliveries runs under
 * `verrou`, taken here or already held by the caller, while disk reads of received files happen
 * after it is released. An offer counts as published only once its offre.json exists;
 * lire_offre_locale, lister_offres_locales and noter_envoi all rely on that.
 */
#include "app/partage/etat_partage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/chiffrement/fichiers_chiffres.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/json_strict.h"
#include "moteur/commun/sha256.h"
#include "moteur/chiffrement/primitives.h"
#include "radio/poste/chargement_poste.h"
#include "radio/poste/json_poste.h"

namespace tarvik::app {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// The parser stores 5 as unsigned, but a json value built in code from an int is signed, hence the
// second test. Values above the signed 64-bit maximum pass through the first one; 5.0 and -1 reach
// the throw.
std::uint64_t entier_positif(const json& v, const char* cle) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
    throw Erreur(std::string("clé « ") + cle + " » : entier positif attendu");
}

// Serves both record forms: an array is read by `rang`, an object by `cle`, which also names the
// value in errors. Callers have already refused other JSON types. The reference points into `v`,
// which must outlive it.
const json& valeur_de(const json& v, std::size_t rang, const char* cle) {
    if (v.is_array()) {
        if (rang >= v.size()) throw Erreur(std::string("clé « ") + cle + " » manquante");
        return v[rang];
    }
    const auto it = v.find(cle);
    if (it == v.end()) throw Erreur(std::string("clé « ") + cle + " » manquante");
    return *it;
}

std::string texte_de(const json& v, std::size_t rang, const char* cle) {
    const json& t = valeur_de(v, rang, cle);
    if (!t.is_string()) throw Erreur(std::string("clé « ") + cle + " » : texte attendu");
    return t.get<std::string>();
}

// symlink_status does not follow the last component, so a link to a folder gives false, as does a
// path that cannot be examined.
bool dossier_reel(const fs::path& chemin) {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(chemin, ec));
}

// Whether `chemin` (resolved) lies strictly below `dossier` (resolved).
bool sous_dossier(const fs::path& chemin, const fs::path& dossier) {
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(dossier, ec);
    if (ec) return false;
    const fs::path cible = fs::weakly_canonical(chemin, ec);
    if (ec) return false;
    // Compared component by component, not as text: below /x/recus, /x/recus/a.txt is accepted,
    // while /x/recus2/a.txt, which shares the text prefix, is refused. /x/recus itself leaves `c`
    // at its end and is refused too.
    auto b = base.begin();
    auto c = cible.begin();
    for (; b != base.end(); ++b, ++c) {
        if (b->empty() && std::next(b) == base.end()) break;  // a trailing separator
        if (c == cible.end() || *b != *c) return false;
    }
    return c != cible.end();
}

// A regular file's whole content from its open descriptor.
Octets lire_descripteur(int fd, const fs::path& chemin, std::uint64_t taille_max) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw Erreur::systeme("lecture de " + chemin.string(), errno);
    // Checked on the descriptor, so the answer concerns the very file that will be read, whatever
    // has happened to its path.
    if (!S_ISREG(st.st_mode)) throw Erreur("Le fichier reçu n'est plus dans le dossier des fichiers reçus.");
    if (static_cast<std::uint64_t>(st.st_size) > taille_max)
        throw message_bilingue("fichier de plus de " + std::to_string(taille_max) + " octets",
                               "file larger than " + std::to_string(taille_max) + " bytes")
            .avec_contexte("lecture de " + chemin.string());
    Octets octets(static_cast<std::size_t>(st.st_size));
    std::size_t lus = 0;
    // What the file held when opened: bytes written since are not read.
    while (lus < octets.size()) {
        const ssize_t n = ::read(fd, octets.data() + lus, octets.size() - lus);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Erreur::systeme("lecture de " + chemin.string(), errno);
        }
        // The file got shorter after fstat; the resize below then drops the tail that was never
        // filled.
        if (n == 0) break;
        lus += static_cast<std::size_t>(n);
    }
    octets.resize(lus);
    return octets;
}

// Swaps in the list and the settings as one step for readers who hold `verrou`. The rate starting
// points belong to the old list, so they go with it. The inner block releases both mutexes before
// the notifier runs: they are not recursive, and a notifier calling transferts_courants would
// otherwise block on itself.
void remplacer(EtatPartage& etat, std::vector<radio::Transfert> transferts, ReglagesPartage reglages) {
    {
        std::lock_guard verrou(etat.verrou);
        etat.transferts = std::move(transferts);
        etat.mesures.clear();
        std::lock_guard verrou_reglages(etat.verrou_reglages);
        etat.reglages = reglages;
    }
    notifier_partage(etat);
}

}  // namespace

std::shared_ptr<EtatPartage> charger_etat_partage(const Chemins& chemins) {
    // No lock is needed while filling the state: nobody else has the pointer until it is returned.
    auto etat = std::make_shared<EtatPartage>();
    etat->dossier = chemins.donnees / "radio" / "partage";
    etat->dossier_recus = chemins.recus();
    etat->dossier_exports = chemins.exports();
    etat->transferts = radio::charger_transferts(etat->dossier);
    etat->reglages = lire_reglages_partage(etat->dossier);
    return etat;
}

// Both arguments are fully read before remplacer starts, so an exception while loading leaves the
// held list and settings as they were.
void recharger_etat_partage(EtatPartage& etat) {
    // Read without the locks; only the replacement takes them.
    remplacer(etat, radio::charger_transferts(etat.dossier), lire_reglages_partage(etat.dossier));
}

// Only memory is cleared; the files on disk are not touched here. The first lock must be released
// before remplacer, which takes the same mutex.
void oublier_etat_partage(EtatPartage& etat) {
    {
        std::lock_guard verrou(etat.verrou);
        etat.catalogues.clear();
        etat.terminaux.clear();
        etat.adresses_terminaux.clear();
        etat.offres_packs.clear();
        etat.packs_offerts.reset();
        etat.remises.clear();
    }
    remplacer(etat, {}, ReglagesPartage{});
}

std::vector<radio::Transfert> transferts_courants(EtatPartage& etat) {
    std::lock_guard verrou(etat.verrou);
    return etat.transferts;
}

void notifier_partage(EtatPartage& etat) {
    if (etat.changement) etat.changement();
}

ReglagesPartage reglages_depuis_json(const json& valeur) {
    if (!valeur.is_object() && !valeur.is_array()) throw Erreur("réglages du partage : objet JSON attendu");
    // An array has no keys to tell a surplus value by, so its length must match exactly, whereas
    // surplus keys of an object are ignored.
    if (valeur.is_array() && valeur.size() != 2) throw Erreur("réglages du partage : deux valeurs attendues");
    ReglagesPartage r;
    r.limite_mo = entier_positif(valeur_de(valeur, 0, "limite_mo"), "limite_mo");
    const json& auto_ = valeur_de(valeur, 1, "reception_auto");
    if (!auto_.is_boolean()) throw Erreur("clé « reception_auto » : booléen attendu");
    r.reception_auto = auto_.get<bool>();
    return r;
}

ordered_json reglages_en_json(const ReglagesPartage& reglages) {
    // ordered_json keeps insertion order; plain json would sort the keys.
    ordered_json j;
    j["limite_mo"] = reglages.limite_mo;
    j["reception_auto"] = reglages.reception_auto;
    return j;
}

// A settings file that cannot be used never stops start-up with an Erreur: absent, malformed or
// wrongly typed, it gives the member defaults, 100 and true. Exceptions of other types still pass
// through.
ReglagesPartage lire_reglages_partage(const fs::path& dossier_partage) {
    try {
        const auto octets = lire_fichier_si_present(dossier_partage / "reglages.json", taille_max_reglages);
        if (!octets) return {};
        return reglages_depuis_json(
            lire_json_strict(std::string_view(reinterpret_cast<const char*>(octets->data()), octets->size())));
    } catch (const Erreur&) {
        return {};
    }
}

void ecrire_reglages_partage(const fs::path& dossier_partage, const ReglagesPartage& reglages) {
    creer_dossiers_prives(dossier_partage);
    std::error_code ec;
    const fs::path provisoire = dossier_partage / "reglages.provisoire";
    const fs::path chemin = dossier_partage / "reglages.json";
    // The content is synchronised before the rename, so reglages.json names either the old record
    // or the complete new one. Synchronising the folder afterwards makes the rename itself
    // durable.
    ecrire_fichier_synchronise(provisoire, octets_de(reglages_en_json(reglages).dump()));
    fs::rename(provisoire, chemin, ec);
    if (ec) {
        fs::remove(provisoire, ec);
        throw Erreur::systeme("écriture de " + chemin.string(), ec.value());
    }
    synchroniser_dossier(dossier_partage);
}

void enregistrer_transferts(const fs::path& dossier_partage, const std::vector<radio::Transfert>& transferts) {
    creer_dossiers_prives(dossier_partage);
    chiffrement::ecrire_selon_dossier(dossier_partage / "transferts.json", octets_de(radio::ecrire_transferts(transferts)));
}

// The prefix marks the errors that belong to this function. A successful save clears only a
// message starting with it, so an error set elsewhere in `etat.erreur` survives. Catching
// std::exception also covers filesystem errors, which are not Erreur.
void enregistrer_transferts_signale(EtatPartage& etat) {
    constexpr std::string_view prefixe = "Liste des transferts non enregistrée : ";
    try {
        enregistrer_transferts(etat.dossier, etat.transferts);
        if (etat.erreur && etat.erreur->starts_with(prefixe)) etat.erreur.reset();
    } catch (const std::exception& e) {
        etat.erreur = std::string(prefixe) + e.what();
    }
}

void supprimer_dossier_partiel(const fs::path& parent, const std::string& nom) {
    const fs::path cible = parent / nom;
    std::error_code ec;
    // The status is that of the entry itself, so a link, even a dangling one, counts as present
    // and is then refused as not being a folder.
    const auto statut = fs::symlink_status(cible, ec);
    if (!fs::exists(statut)) return;
    if (!fs::is_directory(statut)) throw Erreur("suppression de " + cible.string() + " : pas un dossier");
    const fs::path base = fs::canonical(parent, ec);
    if (ec) throw Erreur::systeme("suppression de " + cible.string(), ec.value());
    const fs::path resolu = fs::canonical(cible, ec);
    if (ec) throw Erreur::systeme("suppression de " + cible.string(), ec.value());
    // Both sides are resolved before comparing. With a parent /p/recus, the name ".." resolves to
    // /p and "a/b" to /p/recus/a/b; neither has /p/recus as its direct parent, so nothing is
    // deleted.
    if (resolu.parent_path() != base || resolu.filename() != nom)
        throw Erreur("suppression de " + cible.string() + " : hors du dossier " + parent.filename().string());
    // remove_all removes a link met inside as a link, never what it points to.
    fs::remove_all(resolu, ec);
    if (ec) throw Erreur::systeme("suppression de " + cible.string(), ec.value());
}

std::string identifiant_transfert_pack(std::uint32_t source, std::string_view offre) {
    // Eight digits and the terminating zero. Zero padding keeps the width fixed: node 0xab with
    // offer "x" gives "000000ab-x".
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", source);
    return std::string(hex) + "-" + std::string(offre);
}

// The pointer goes straight into the vector: it dangles once the list is replaced or grows, so it
// must not be kept after the lock is released.
radio::Transfert* chercher_transfert(EtatPartage& etat, std::string_view id) {
    const auto t = std::find_if(etat.transferts.begin(), etat.transferts.end(),
                                [&](const radio::Transfert& t) { return t.id == id; });
    return t == etat.transferts.end() ? nullptr : &*t;
}

// Checks the transfer, then the path, then the opened descriptor, and decrypts last. The lock
// covers only the lookup: the path is copied out so that a long read does not hold up other users
// of the state.
Octets lire_fichier_recu(EtatPartage& etat, std::string_view id, std::uint64_t taille_max) {
    fs::path chemin;
    {
        std::lock_guard verrou(etat.verrou);
        const radio::Transfert* t = chercher_transfert(etat, id);
        if (!t) throw Erreur("Transfert inconnu.");
        if (t->genre != "fichier" || t->etat != "termine" || !t->chemin || t->chemin->empty())
            throw Erreur("Ce transfert n'a pas reçu de fichier.");
        chemin = *t->chemin;
    }
    // A relative path is taken from the received-files folder, not from the process's working
    // directory.
    if (chemin.is_relative()) chemin = etat.dossier_recus / chemin;
    if (!sous_dossier(chemin, etat.dossier_recus))
        throw Erreur("Le fichier reçu n'est plus dans le dossier des fichiers reçus.");
    std::error_code ec;
    const fs::path resolu = fs::weakly_canonical(chemin, ec);
    if (ec || !fs::is_regular_file(fs::status(resolu, ec)))
        throw Erreur("Le fichier reçu n'est plus dans le dossier des fichiers reçus.");
    // The key is looked up for the resolved path, the same one that is opened. Whether it is
    // needed is known only once the content has been read.
    const auto cle = chiffrement::cle_du_chemin(resolu);
    // The resolved path, opened without following a link put there since.
    const int fd = ::open(resolu.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Removed between the check above and the opening.
        if (errno == ENOENT) throw Erreur("Le fichier reçu a disparu.");
        // The path was already resolved, so a link in last position means that the entry changed
        // in between. O_NONBLOCK keeps a pipe put there from blocking the opening;
        // lire_descripteur then refuses it as not a regular file.
        if (errno == ELOOP) throw Erreur("Le fichier reçu n'est plus dans le dossier des fichiers reçus.");
        throw Erreur::systeme("lecture de " + resolu.string(), errno);
    }
    Octets octets;
    try {
        octets = lire_descripteur(fd, resolu, taille_max);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    // The content decides, not the folder: a plain file is returned as it is even when a key is
    // available, and an encrypted one without an open key is an error instead of raw bytes.
    if (!est_contenu_chiffre(octets)) return octets;
    if (!cle.cle) throw Erreur(resolu.string() + " est chiffré et la clé n'est pas ouverte.");
    try {
        return chiffrement::dechiffrer_contenu(*cle.cle, octets);
    } catch (const Erreur& e) {
        throw e.avec_contexte(resolu.string());
    }
}

OffreLocale lire_offre_locale_json(std::string_view texte) {
    const json v = lire_json_strict(texte);
    if (!v.is_object() && !v.is_array()) throw Erreur("offre : objet JSON attendu");
    // The ranks used below follow the key order of ecrire_offre_locale_json, so a new field must
    // be placed consistently in both and this count changed.
    if (v.is_array() && v.size() != 6) throw Erreur("offre : six valeurs attendues");
    OffreLocale o;
    o.id = texte_de(v, 0, "id");
    o.nom = texte_de(v, 1, "nom");
    o.octets = entier_positif(valeur_de(v, 2, "octets"), "octets");
    o.sha256 = texte_de(v, 3, "sha256");
    // Kept in 64 bits until the bound is checked: 4294967295, meaning every device, passes, while
    // 4294967296 is refused before the cast could turn it into 0.
    const auto pour = entier_positif(valeur_de(v, 4, "pour"), "pour");
    if (pour > 0xFFFFFFFFu) throw Erreur("clé « pour » : hors limites");
    o.pour = static_cast<std::uint32_t>(pour);
    o.le_ms = entier_positif(valeur_de(v, 5, "le_ms"), "le_ms");
    return o;
}

std::string ecrire_offre_locale_json(const OffreLocale& o) {
    ordered_json j;
    j["id"] = o.id;
    j["nom"] = o.nom;
    j["octets"] = o.octets;
    j["sha256"] = o.sha256;
    j["pour"] = o.pour;
    j["le_ms"] = o.le_ms;
    return j.dump();
}

// A folder that does not hold a complete offer gives nothing instead of an Erreur, so one damaged
// entry does not prevent lister_offres_locales from returning the others.
std::optional<OffreListee> lire_offre_locale(const fs::path& dossier_offre) {
    if (!dossier_reel(dossier_offre)) return std::nullopt;
    try {
        const auto octets = lire_fichier_si_present(dossier_offre / "offre.json", taille_max_reglages);
        if (!octets) return std::nullopt;
        OffreListee o{lire_offre_locale_json(std::string_view(reinterpret_cast<const char*>(octets->data()), octets->size())),
                      dossier_offre / "contenu"};
        std::error_code ec;
        const auto taille = fs::file_size(o.contenu, ec);
        if (ec) return std::nullopt;
        // Equal sizes settle the plain case without looking at the content. Otherwise the size
        // must exceed `octets` by exactly the format's overhead; testing for a smaller file first
        // keeps the unsigned subtraction from wrapping, and the format is examined only when the
        // sizes fit.
        if (taille == o.octets) return o;
        // Kept encrypted: the head line and the plain length behind it.
        if (taille < chiffrement::surcout_fichier_chiffre || taille - chiffrement::surcout_fichier_chiffre != o.octets ||
            !chiffrement::fichier_est_chiffre(o.contenu))
            return std::nullopt;
        o.chiffre = true;
        return o;
    } catch (const Erreur&) {
        return std::nullopt;
    }
}

std::vector<OffreListee> lister_offres_locales(const fs::path& dossier_partage) {
    std::vector<OffreListee> offres;
    std::error_code ec;
    fs::directory_iterator it(dossier_partage / "envois", ec);
    // An error in the middle of the listing ends the loop, and the offers found so far are still
    // returned.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec))
        if (auto o = lire_offre_locale(it->path())) offres.push_back(std::move(*o));
    std::stable_sort(offres.begin(), offres.end(),
                     [](const OffreListee& a, const OffreListee& b) { return a.le_ms > b.le_ms; });
    return offres;
}

namespace {

// "250,0 Mo"
std::string mega_octets(std::uint64_t octets) {
    // Rounds to the nearest tenth in integers: 1 250 000 bytes give 13 tenths, shown as "1,3 Mo",
    // and 49 999 bytes give "0,0 Mo".
    const std::uint64_t dixiemes = (octets + 50'000) / 100'000;
    return std::to_string(dixiemes / 10) + "," + std::to_string(dixiemes % 10) + " Mo";
}

// Parents may already exist, but the last folder must be new: mkdir fails on an existing one, so a
// repeated id cannot overwrite another offer's files.
void creer_dossier_prive(const fs::path& dossier) {
    creer_dossiers_prives(dossier.parent_path());
    if (::mkdir(dossier.c_str(), 0700) != 0) throw Erreur::systeme("création de " + dossier.string(), errno);
}

}  // namespace

// All refusals for size or a locked folder come before the first write. The content is stored
// next, then the description, whose rename is the moment of publication; the notifier runs last,
// when a listing can already find the offer.
void publier_offre_locale(EtatPartage& etat, std::string_view nom, std::span<const std::uint8_t> contenu,
                          std::uint32_t pour, const Horloge& horloge) {
    std::uint64_t limite_mo;
    {
        std::lock_guard verrou(etat.verrou_reglages);
        limite_mo = etat.reglages.limite_mo;
    }
    if (contenu.empty()) throw Erreur("Le fichier est vide.");
    const chiffrement::CleDossier cle = chiffrement::cle_du_chemin(etat.dossier);
    if (cle.etat == chiffrement::CleDossier::Etat::Verrouillee) throw Erreur(chiffrement::message_verrouille);
    // The division comes first because the stored limit can be any 64-bit number and the product
    // could overflow. A limit of 100 gives 100 000 000 bytes, 1073 gives 1 073 000 000, and from
    // 1074 up the fixed maximum applies.
    const std::uint64_t limite =
        limite_mo > octets_max_offre / 1'000'000 ? octets_max_offre : std::min(limite_mo * 1'000'000, octets_max_offre);
    if (contenu.size() > limite)
        throw Erreur("Fichier de " + mega_octets(contenu.size()) + ", au-delà de la limite de partage (" +
                     std::to_string(std::min(limite_mo, limite_mo_max)) + " Mo, réglable ci-dessous).");
    std::array<std::uint8_t, 8> aleatoire{};
    chiffrement::octets_aleatoires(aleatoire);
    OffreLocale offre;
    offre.id = chiffrement::hex_majuscules(aleatoire);
    // The unsigned char cast is required: tolower is undefined for negative char values.
    for (char& c : offre.id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const fs::path dossier = etat.dossier / "envois" / offre.id;
    creer_dossier_prive(dossier);
    if (cle.cle)
        chiffrement::ecrire_fichier_chiffre_direct(dossier / "contenu", *cle.cle, contenu);
    else
        ecrire_fichier_synchronise(dossier / "contenu", contenu);
    // Hash and length describe the plain content even when `contenu` is stored encrypted;
    // lire_offre_locale relies on this when it allows for the overhead.
    Sha256 empreinte;
    empreinte.ajouter(contenu.data(), contenu.size());
    offre.sha256 = empreinte.hexadecimal();
    offre.nom = radio::reseau::nom_de_fichier_sur(nom);
    offre.octets = contenu.size();
    offre.pour = pour;
    // A clock before 1970 is recorded as 0. Cast directly, -1 would become the largest 64-bit
    // value and put the offer at the head of the newest-first list.
    offre.le_ms = static_cast<std::uint64_t>(std::max<std::int64_t>(0, horloge.maintenant_ms()));
    const fs::path provisoire = dossier / "offre.provisoire";
    ecrire_fichier_synchronise(provisoire, octets_de(ecrire_offre_locale_json(offre)));
    std::error_code ec;
    fs::rename(provisoire, dossier / "offre.json", ec);
    if (ec) throw Erreur::systeme("écriture de " + (dossier / "offre.json").string(), ec.value());
    synchroniser_dossier(dossier);
    notifier_partage(etat);
}

bool noter_envoi(EtatPartage& etat, std::uint32_t noeud, std::string_view offre, std::string_view chemin,
                 std::uint64_t octets, const Horloge& horloge) {
    // True without recording: the sending continues, but these two files do not count in the
    // totals of remises_offre.
    if (chemin == "manifeste-pelmun.json" || chemin == "manifeste-pelmun.sig") return true;
    // Only a single-file offer has an empty path, so files inside a pack skip this disk check. It
    // runs before the lock is taken.
    if (chemin.empty()) {
        std::error_code ec;
        const fs::path description = etat.dossier / "envois" / radio::reseau::nom_de_fichier_sur(offre) / "offre.json";
        if (!fs::exists(fs::symlink_status(description, ec))) return false;
    }
    std::lock_guard verrou(etat.verrou);
    Remise& r = etat.remises[{std::string(offre), noeud}];
    // `octets` is the running total for this path and replaces the previous one: calls with 100
    // then 250 leave 250, not 350.
    r.octets[std::string(chemin)] = octets;
    r.le_ms = static_cast<std::uint64_t>(std::max<std::int64_t>(0, horloge.maintenant_ms()));
    return true;
}

std::vector<RemiseOffre> remises_offre(const EtatPartage& etat, std::string_view id,
                                       const std::function<std::optional<std::string>(std::uint32_t)>& nommer) {
    std::vector<RemiseOffre> liste;
    // The map is sorted by offer, then node, so one offer's entries are adjacent and start at node
    // 0 or above. With ("a",7), ("b",1) and ("b",9), asking for "b" starts at ("b",1) and stops
    // after ("b",9).
    for (auto it = etat.remises.lower_bound({std::string(id), 0}); it != etat.remises.end() && it->first.first == id;
         ++it) {
        RemiseOffre r;
        r.noeud = it->first.second;
        // An empty `nommer` is accepted and treated like a node without a name.
        if (auto nom = nommer ? nommer(r.noeud) : std::nullopt) {
            r.indicatif = std::move(*nom);
        } else {
            char hex[10];
            std::snprintf(hex, sizeof hex, "!%08x", r.noeud);
            r.indicatif = hex;
        }
        // Adds up the paths of the offer; a single-file offer has just the one under the empty
        // path.
        for (const auto& [chemin, octets] : it->second.octets) r.fait += octets;
        r.le_ms = it->second.le_ms;
        liste.push_back(std::move(r));
    }
    return liste;
}

}  // namespace tarvik::app
