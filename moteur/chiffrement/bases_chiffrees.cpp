// Database keys, the keyed opening with its proof, the header probe, and
// encrypted copies made with sqlcipher_export.
#include "moteur/commun/erreurs_partagees.h"
#include "moteur/chiffrement/bases_chiffrees.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <optional>
#include <set>
#include <system_error>
#include <tuple>

#include "moteur/chiffrement/constantes.h"
#include "moteur/chiffrement/fichiers_chiffres.h"
#include "moteur/chiffrement/primitives.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"

namespace tarvik::chiffrement {

namespace {


// Wipes a text that held key material before its buffer is freed.
struct EffaceurTexte {
    // A reference, so the guard must be declared after the text it wipes and is destroyed before
    // it. It wipes only the buffer held at that moment: a text that grew by reallocation would
    // leave earlier pieces behind, hence the reserve calls below.
    std::string& texte;
    ~EffaceurTexte() { effacer_memoire(texte.data(), texte.size()); }
};

// A table name as an SQL identifier: between double quotes, inner ones doubled.
std::string identifiant(std::string_view nom) {
    // For example a"b becomes "a""b".
    std::string sortie = "\"";
    for (char c : nom) {
        if (c == '"') sortie += '"';
        sortie += c;
    }
    return sortie + '"';
}

// The first column of the first row, or an empty text when there is no row; the integrity checks
// compare it with "ok", so a missing answer counts as damage.
std::string premier_texte(base::Connexion& connexion, std::string_view requete) {
    auto r = connexion.preparer(requete);
    return r.pas() ? r.texte(0) : std::string();
}

const char* const base_vide = "base de la sauvegarde vide";

const char* genre_objet(const std::string& type) {
    if (type == "table") return "table";
    if (type == "index") return "index";
    if (type == "trigger") return "déclencheur";
    if (type == "view") return "vue";
    return "objet";
}

// What SQLite makes by itself: AUTOINCREMENT's counters, ANALYZE's
// statistics, and the indexes of UNIQUE and PRIMARY KEY constraints.
bool objet_interne(const std::string& type, const std::string& nom) {
    if (type == "table") return nom == "sqlite_sequence" || nom.starts_with("sqlite_stat");
    return type == "index" && nom.starts_with("sqlite_autoindex_");
}

// Makes the database file exist with mode 0600 (its folders 0700) before
// SQLite opens it: SQLite gives its journal the main file's mode, and its
// own creation would follow the umask, letting other users copy the file.
void preparer_fichier_base(const fs::path& chemin) {
    // A bare file name has no parent, hence no folder to create.
    const fs::path parent = chemin.parent_path();
    if (!parent.empty()) creer_dossiers_prives(parent);
    // Without O_TRUNC or O_EXCL an existing database is opened and left as it is. O_NONBLOCK keeps
    // the call from hanging if the path is a named pipe.
    const int fd = ::open(chemin.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0) throw Erreur::systeme("ouverture de " + chemin.string(), errno);
    // A file left open to others by an earlier version is closed to them too.
    struct stat info {};
    // Only a regular file of our own is changed, and only by removing the rights of group and
    // others: 0644 becomes 0600. A failure here is not reported.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) != 0)
        ::fchmod(fd, info.st_mode & 0700);
    ::close(fd);
}

base::Connexion ouvrir_avec_attente(const fs::path& chemin, const Cle32& cle, int attente_ms) {
    preparer_fichier_base(chemin);
    auto connexion = base::Connexion::ouvrir(chemin, base::Connexion::Acces::lecture_ecriture_creation,
                                             base::Connexion::Noms::uri);
    // Before the proof: a lock held by another connection is a wait, not a wrong key.
    if (attente_ms > 0) connexion.attente_occupee(attente_ms);
    appliquer_cle_base(connexion, cle);
    return connexion;
}

}  // namespace

// The key in SQLCipher's raw form, x'…' around 64 hexadecimal digits, which it takes as the key
// itself and not as a pass phrase to stretch. It is derived from `cle` under its own label, so the
// database key differs from the key passed in. The returned text is key material: each caller puts
// an EffaceurTexte on it.
std::string cle_sqlcipher_hex(const Cle32& cle) {
    const Cle32 cle_base = deriver_cle(cle, libelle_base);
    std::string texte;
    // 2 + 64 + 1 characters, reserved at once so that no reallocation leaves part of the key in
    // freed memory.
    texte.reserve(67);
    texte += "x'";
    std::string chiffres = hex_majuscules(cle_base.octets());
    EffaceurTexte effaceur{chiffres};
    texte += chiffres;
    texte += '\'';
    return texte;
}

// Must be the first thing done on a freshly opened connection, before any statement reads the
// database. It returns only once a real read has succeeded with the key.
void appliquer_cle_base(base::Connexion& connexion, const Cle32& cle) {
    std::string texte = cle_sqlcipher_hex(cle);
    EffaceurTexte effaceur_texte{texte};
    std::string pragma;
    EffaceurTexte effaceur_pragma{pragma};
    // The fixed parts take 14 + 2 = 16 characters, so the text fits exactly and never moves.
    pragma.reserve(texte.size() + 16);
    pragma += "PRAGMA key = \"";
    pragma += texte;
    pragma += "\";";
    // sqlite3_exec on our own buffer: no copy of the key text is left behind.
    char* message = nullptr;
    if (sqlite3_exec(connexion.get(), pragma.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        // Copied before sqlite3_free releases the message.
        const std::string cause = message ? message : connexion.derniere_erreur();
        sqlite3_free(message);
        throw Erreur(cause);
    }
    // SQLCipher reads and decrypts the first page only now. A lock that
    // another connection holds is no sign of a wrong key.
    sqlite3_stmt* preuve = nullptr;
    int code = sqlite3_prepare_v2(connexion.get(), "SELECT count(*) FROM sqlite_master", -1, &preuve, nullptr);
    if (code == SQLITE_OK) code = sqlite3_step(preuve);
    sqlite3_finalize(preuve);
    // The low byte is the primary code, so extended ones are recognised as well:
    // SQLITE_BUSY_SNAPSHOT, 517, gives 517 & 255 = 5, SQLITE_BUSY.
    if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED)
        throw message_bilingue("La base de données est occupée par un autre programme.",
                               "The database is busy in another program.");
    // A count always yields one row, so any other result means that the schema could not be read.
    if (code != SQLITE_ROW) throw erreur_cle_incorrecte();
}

base::Connexion ouvrir_base_chiffree(const fs::path& chemin, const Cle32& cle, int attente_ms) {
    return ouvrir_avec_attente(chemin, cle, attente_ms);
}

// Tells the states apart from the first 16 bytes alone, without a key and without SQLite. Only a
// missing file is Absente; any other failure to open or read is thrown.
EtatFichierBase etat_fichier_base(const fs::path& chemin) {
    const int fd = ::open(chemin.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return EtatFichierBase::Absente;
        throw Erreur::systeme("lecture de " + chemin.string(), errno);
    }
    char debut[16];
    std::size_t lu = 0;
    while (lu < sizeof debut) {
        // A read may return fewer bytes than asked or be interrupted by a signal, so it is
        // repeated until 16 bytes or the end of the file.
        const ssize_t n = ::read(fd, debut + lu, sizeof debut - lu);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // close may change errno, so it is kept first.
            const int numero = errno;
            ::close(fd);
            throw Erreur::systeme("lecture de " + chemin.string(), numero);
        }
        if (n == 0) break;
        lu += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // An empty file has nothing encrypted in it and counts as clear.
    if (lu == 0) return EtatFichierBase::EnClair;
    // The signature is 15 characters and a zero byte, so memcmp is used rather than a text
    // comparison. A non-empty file shorter than that falls through to Chiffree.
    if (lu == sizeof debut && std::memcmp(debut, "SQLite format 3\0", sizeof debut) == 0) return EtatFichierBase::EnClair;
    return EtatFichierBase::Chiffree;
}

// The first column of the first row as an integer; a query without a row is an error here, not a
// zero.
std::int64_t compter_lignes(base::Connexion& connexion, std::string_view requete) {
    auto r = connexion.preparer(requete);
    if (!r.pas()) throw Erreur("aucune ligne pour " + std::string(requete));
    return r.entier(0);
}

std::vector<std::string> collecter_textes(base::Requete& requete) {
    std::vector<std::string> textes;
    while (requete.pas()) textes.push_back(requete.texte(0));
    return textes;
}

// Writes the whole of `source` into a new file under another key, through an attachment on the
// source's own connection. The name `copie` must therefore be free on that connection, and is free
// again afterwards.
void copier_base_chiffree(base::Connexion& source, const fs::path& copie, const Cle32& cle_copie) {
    // The export must start from an empty database, so whatever stood at this path is erased
    // first.
    effacer_fichier_sur(copie);
    // SQLite takes file names as UTF-8; checking here refuses the path before a file is created.
    if (!est_utf8_valide(copie.native())) throw Erreur("chemin de la base non UTF-8");
    preparer_fichier_base(copie);
    {
        // In this block the statement is destroyed first, then the key text is wiped, then freed,
        // all before the long export begins.
        std::string texte = cle_sqlcipher_hex(cle_copie);
        EffaceurTexte effaceur{texte};
        // Path and key are bound as parameters, so neither needs quoting and the key never appears
        // in the SQL text.
        auto attache = source.preparer("ATTACH DATABASE ?1 AS copie KEY ?2");
        attache.lier(1, std::string_view(copie.native())).lier(2, std::string_view(texte));
        attache.pas();
    }
    // Kept aside so that the database is detached before the error leaves.
    std::optional<Erreur> erreur;
    try {
        source.preparer("SELECT sqlcipher_export('copie')").pas();
        // sqlcipher_export copies the schema and the rows but not user_version, which is carried
        // over by hand.
        const std::int64_t version = compter_lignes(source, "PRAGMA main.user_version");
        source.executer("PRAGMA copie.user_version = " + std::to_string(version) + ";");
    } catch (const Erreur& e) {
        erreur = e;
    }
    // Detaching always follows an attachment; its own failure comes first.
    source.executer("DETACH DATABASE copie;");
    if (erreur) throw *erreur;
}

// Opening the copy already proves its key; then its structure is checked, and each table of the
// source must exist in the copy with the same number of rows. The rows' contents are not compared.
void verifier_base_chiffree(base::Connexion& source, const fs::path& copie, const Cle32& cle_copie) {
    auto base_copie = ouvrir_base_chiffree(copie, cle_copie);
    const std::string integrite = premier_texte(base_copie, "PRAGMA quick_check");
    if (integrite != "ok") throw Erreur("copie endommagée : " + integrite);
    // SQLite's own tables are left out. The names are gathered before any counting starts.
    auto liste = source.preparer("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
    for (const std::string& table : collecter_textes(liste)) {
        const std::string compte = "SELECT count(*) FROM " + identifiant(table);
        const std::int64_t dans_source = compter_lignes(source, compte);
        std::int64_t dans_copie = 0;
        try {
            dans_copie = compter_lignes(base_copie, compte);
        } catch (const Erreur& e) {
            throw e.avec_contexte("table " + table + " absente de la copie");
        }
        if (dans_source != dans_copie)
            throw Erreur("table " + table + " : " + std::to_string(dans_source) + " lignes dans la source, " +
                         std::to_string(dans_copie) + " dans la copie");
    }
}

// The encrypted copy as bytes in memory, with `brouillon` as its passing file. The draft is erased
// on success and on failure alike, before an error is rethrown.
Octets exporter_base_chiffree(const fs::path& source, const Cle32& cle_source, const Cle32& cle_copie,
                              const fs::path& brouillon, const std::function<void(base::Connexion&)>& retoucher) {
    std::optional<Octets> octets;
    std::exception_ptr erreur;
    try {
        // Waits up to 10 seconds for a lock held by another connection.
        auto base_source = ouvrir_avec_attente(source, cle_source, 10000);
        copier_base_chiffree(base_source, brouillon, cle_copie);
        verifier_base_chiffree(base_source, brouillon, cle_copie);
        // Comes after the check, since these changes may make the copy differ from its source. The
        // inner block closes the connection before the file is read, so the bytes include them.
        if (retoucher) {
            auto copie = ouvrir_base_chiffree(brouillon, cle_copie);
            retoucher(copie);
        }
        octets = lire_fichier(brouillon);
    } catch (...) {
        erreur = std::current_exception();
    }
    effacer_fichier_sur(brouillon);
    if (erreur) std::rethrow_exception(erreur);
    // Without an error the try block ran to its end, so the value is set.
    return std::move(*octets);
}

// Accepts `recue` only if each object of its schema is also in `reference`, matched by type, name
// and table together. The check goes one way: an object that only the reference has is no error.
void refuser_objets_inconnus(base::Connexion& recue, base::Connexion& reference) {
    using Objet = std::tuple<std::string, std::string, std::string>;  // type, name, table
    constexpr std::string_view liste = "SELECT type, name, tbl_name FROM sqlite_master ORDER BY name";
    std::set<Objet> connus;
    auto r = reference.preparer(liste);
    while (r.pas()) connus.emplace(r.texte(0), r.texte(1), r.texte(2));
    auto q = recue.preparer(liste);
    while (q.pas()) {
        Objet objet{q.texte(0), q.texte(1), q.texte(2)};
        const auto& [type, nom, table] = objet;
        if (connus.count(objet)) continue;
        // An automatic index passes only if its table is known: sqlite_autoindex_notes_1 on notes
        // needs the table notes in the reference. For a table, sqlite_master repeats the name as
        // tbl_name, hence `table` twice in the key.
        if (objet_interne(type, nom) && (type == "table" || connus.count({"table", table, table}))) continue;
        throw Erreur("base de la sauvegarde refusée : « " + nom + " » (" + genre_objet(type) +
                     ") n'est pas un objet de Tarvik");
    }
}

// Installs received bytes as the local database: written to a neighbouring file, opened with the
// transport key, checked, then exported to `cible` under the local key. Once the received file is
// written, `cible` does not keep its earlier content: the copy replaces it, and any failure erases
// it.
void installer_base_recue(std::span<const std::uint8_t> octets, const Cle32& cle_transport, const fs::path& cible,
                          const Cle32& cle_locale) {
    if (octets.empty()) throw Erreur(base_vide);
    const fs::path recue = chemin_suffixe(cible, "recue");
    ecrire_fichier_protege(recue, octets, nullptr);
    std::exception_ptr erreur;
    try {
        auto recu = base::Connexion::ouvrir(recue, base::Connexion::Acces::lecture_ecriture_creation,
                                            base::Connexion::Noms::uri);
        // Only a failure to apply the key gets this context; the later errors carry their own
        // wording.
        try {
            appliquer_cle_base(recu, cle_transport);
        } catch (const Erreur& e) {
            throw e.avec_contexte("base de la sauvegarde illisible");
        }
        const std::string integrite = premier_texte(recu, "PRAGMA quick_check");
        if (integrite != "ok") throw Erreur("base de la sauvegarde endommagée : " + integrite);
        // A database can open and pass quick_check with no table at all, so that case is refused
        // separately.
        if (compter_lignes(recu, "SELECT count(*) FROM sqlite_master WHERE type = 'table'") == 0)
            throw Erreur(base_vide);
        copier_base_chiffree(recu, cible, cle_locale);
        verifier_base_chiffree(recu, cible, cle_locale);
    } catch (...) {
        erreur = std::current_exception();
    }
    // Reached after the try block has closed the connection to this file, whatever the outcome.
    effacer_fichier_sur(recue);
    if (erreur) {
        // A failure to erase is dropped here so that the caller receives the first cause.
        try {
            effacer_fichier_sur(cible);
        } catch (const Erreur&) {
        }
        std::rethrow_exception(erreur);
    }
}

}  // namespace tarvik::chiffrement
