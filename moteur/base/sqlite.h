// Owning wrappers over SQLCipher's C interface: a connection and a prepared
// statement. Values only ever reach SQL through bound parameters.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tarvik::base {

namespace fs = std::filesystem;

class Requete;

class Connexion {
public:
    enum class Acces { lecture_seule, lecture_ecriture_creation };
    // `uri`: names beginning with "file:" are read as SQLite URIs, here and in
    // the ATTACH statements of the connection.
    enum class Noms { chemins, uri };

    // Opens `chemin` (":memory:" for an in-memory database). Failures are
    // Erreur values with the context "ouverture de <chemin>".
    static Connexion ouvrir(const fs::path& chemin, Acces acces, Noms noms = Noms::chemins);

    Connexion(Connexion&& autre) noexcept;
    Connexion& operator=(Connexion&& autre) noexcept;
    Connexion(const Connexion&) = delete;
    Connexion& operator=(const Connexion&) = delete;
    ~Connexion();

    void attente_occupee(int millisecondes);
    // Runs SQL text written by the program (never built from input).
    void executer(std::string_view sql);
    // A statement for `sql`: one this connection kept from an earlier
    // Requete of the same text when one is free, else a new one.
    Requete preparer(std::string_view sql);
    std::string derniere_erreur() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    std::int64_t changements() const;
    // The rowid of the last row this connection inserted outside a trigger.
    std::int64_t dernier_id() const;
    // True inside an explicit transaction or savepoint.
    bool en_transaction() const;
    std::int64_t version_utilisateur();
    void definir_version_utilisateur(std::int64_t version);
    sqlite3* get() const { return db_; }

    // Rows this connection inserted, updated or deleted in `table` since it
    // opened, counted as they change: the count never goes back, even when
    // a rollback undoes the change, so a fact read while it had some value
    // was read from what the table held then or from a state that is gone.
    std::uint64_t modifications(std::string_view table) const;
    // The same over every table but those named.
    std::uint64_t modifications_sauf(std::span<const std::string_view> tables) const;
    // From the first call on, the rowids of `table`'s rows this connection
    // changes are listed too, so that a reader of the table can read again
    // the rows that changed rather than all of them. Each table followed
    // stays followed.
    void suivre_lignes(std::string_view table);
    // The rowids changed in the followed `table` since its count above was
    // `depuis`, in the order of their changes, repeats kept; a change a
    // rollback undid stays listed. None when they are no longer all known:
    // the list is bounded, and starts at the first `suivre_lignes`. A bare
    // "DELETE FROM t" of a table with no trigger is not seen (SQLite empties
    // it without a row hook): add "WHERE true".
    std::optional<std::vector<std::int64_t>> lignes_modifiees(std::string_view table, std::uint64_t depuis) const;
    // PRAGMA data_version: it moves when another connection commits.
    std::int64_t version_donnees();
    // PRAGMA schema_version: it moves with every CREATE, DROP and ALTER,
    // which change no row the counts above would see.
    std::int64_t version_schema();

    // What a value read from the database and kept depends on: the rows
    // changed but in the tables `sauf`, the commits of other connections,
    // the schema, and SQL's today.
    struct EtatLu {
        std::uint64_t modifications = 0;
        std::int64_t version_donnees = 0;
        std::int64_t version_schema = 0;
        std::string date_sql;
        bool operator==(const EtatLu&) const = default;
    };
    EtatLu etat_lu(std::span<const std::string_view> sauf);

    // What a cache of facts read from this database keeps between calls; it
    // lives and dies with the connection. One value per type.
    template <class T>
    T& memoire() {
        auto& place = memoire_brute(typeid(T).name());
        if (!place) place = std::shared_ptr<void>(new T(), [](void* p) { delete static_cast<T*>(p); });
        return *static_cast<T*>(place.get());
    }

    // Drops every kept value: the next reader reads afresh.
    void oublier_memoires();

    struct Suivi;
    struct Reserve;

private:
    explicit Connexion(sqlite3* db);
    std::shared_ptr<void>& memoire_brute(std::string_view type);
    void fermer();
    sqlite3* db_ = nullptr;
    std::unique_ptr<Suivi> suivi_;
    // Shared with the live Requete, which may outlive the connection.
    std::shared_ptr<Reserve> reserve_;
};

// A prepared statement. When it ends, its statement is reset, its bindings
// cleared, and it goes back to its connection for the next Requete of the
// same text: no read stays open and no value is left bound.
class Requete {
public:
    Requete(Requete&& autre) noexcept;
    Requete& operator=(Requete&&) = delete;
    Requete(const Requete&) = delete;
    ~Requete();

    // Parameters are numbered from 1.
    Requete& lier(int indice, std::int64_t valeur);
    Requete& lier(int indice, double valeur);
    Requete& lier(int indice, std::string_view texte);
    // Binds without a copy: SQLite reads `texte` in place until the
    // statement is reset or finalised, so the caller keeps it alive until
    // then (and can wipe a secret knowing SQLite kept none of it).
    Requete& lier_sans_copie(int indice, std::string_view texte);
    Requete& lier(int indice, std::span<const std::uint8_t> octets);
    Requete& lier_nul(int indice);

    // True while a row is there; false when done.
    bool pas();
    void reinitialiser();

    int colonnes() const;
    bool est_nul(int colonne) const;
    enum class Type { entier, reel, texte, octets, nul };
    // The stored type of the column's value in the current row.
    Type type(int colonne) const;
    std::int64_t entier(int colonne) const;
    double reel(int colonne) const;
    std::string texte(int colonne) const;
    std::vector<std::uint8_t> octets(int colonne) const;
    // The same bytes without a copy, valid until the next pas() or reset.
    std::string_view vue_octets(int colonne) const;
    // Nullable columns: nullopt for NULL, else the value as above.
    std::optional<std::int64_t> entier_ou_rien(int colonne) const;
    std::optional<double> reel_ou_rien(int colonne) const;
    std::optional<std::string> texte_ou_rien(int colonne) const;

private:
    friend class Connexion;
    Requete(sqlite3* db, sqlite3_stmt* st, std::shared_ptr<Connexion::Reserve> reserve, std::string sql);
    void verifier(int code, const char* action);
    sqlite3* db_;
    sqlite3_stmt* st_;
    std::shared_ptr<Connexion::Reserve> reserve_;
    std::string sql_;  // the text the statement is kept under
};

// A write transaction, rolled back on destruction unless `valider` ended
// it: the outermost one is BEGIN IMMEDIATE (it waits the busy timeout for
// the write lock), the ones inside it savepoints, so callers need not know
// whether a transaction is open.
class Transaction {
public:
    explicit Transaction(Connexion& connexion);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();
    void valider();

private:
    Connexion& connexion_;
    bool exterieure_;
    bool ouverte_ = true;
};

}  // namespace tarvik::base
