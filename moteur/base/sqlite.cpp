// SQLCipher wrappers; every failure becomes an Erreur with the database's text.
#include "moteur/base/sqlite.h"

#include <sqlite3.h>

#include <functional>
#include <list>
#include <map>
#include <unordered_map>

#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"

namespace tarvik::base {

namespace {

// SQLite's own text, fit to be a sentence of ours: a broken file's schema
// is quoted in it as it stands, in bytes that need not be UTF-8 nor one line.
std::string texte_sqlite(const char* message) { return extrait_pour_message(message ? message : "", 300); }

}  // namespace

Connexion Connexion::ouvrir(const fs::path& chemin, Acces acces, Noms noms) {
    const int drapeaux = (acces == Acces::lecture_seule ? SQLITE_OPEN_READONLY
                                                        : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                         (noms == Noms::uri ? SQLITE_OPEN_URI : 0) | SQLITE_OPEN_NOMUTEX;
    sqlite3* db = nullptr;
    const int code = sqlite3_open_v2(chemin.c_str(), &db, drapeaux, nullptr);
    Connexion connexion(db);  // closes even a half-open handle
    if (code != SQLITE_OK) {
        const std::string cause = texte_sqlite(db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
        throw Erreur(cause).avec_contexte("ouverture de " + chemin.string());
    }
    sqlite3_extended_result_codes(db, 1);
    return connexion;
}

namespace {

struct Hachage {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// How many free statements a connection keeps; the least recently used
// goes first. The program's own texts number a few hundred.
constexpr std::size_t statements_gardes = 256;

}  // namespace

struct Connexion::Suivi {
    std::unordered_map<std::string, std::uint64_t, Hachage, std::equal_to<>> par_table;
    std::uint64_t total = 0;
    std::map<std::string, std::shared_ptr<void>, std::less<>> memoires;
    std::string table_abandonnee;  // the DROP being prepared
    // Each followed table's changed rowids, from its count `debut` on.
    struct Lignes {
        std::string table;
        std::uint64_t debut = 0;
        std::vector<std::int64_t> rowids;
    };
    std::vector<Lignes> lignes;
    Lignes* suivies(std::string_view table) {
        for (auto& l : lignes)
            if (l.table == table) return &l;
        return nullptr;
    }
};

// The free statements of a connection, by text. Preparing costs far more
// than reading the rows of most of the program's statements.
struct Connexion::Reserve {
    struct Libre {
        std::string sql;
        sqlite3_stmt* st;
    };
    bool ouverte = true;
    std::list<Libre> libres;  // the most recently used first
    // Keys point into the texts of `libres`, whose nodes never move.
    std::unordered_multimap<std::string_view, std::list<Libre>::iterator, Hachage> index;

    // A free statement for `sql` with its text moved into `texte`, or null.
    sqlite3_stmt* prendre(std::string_view sql, std::string& texte) {
        const auto it = index.find(sql);
        if (it == index.end()) return nullptr;
        const auto place = it->second;
        index.erase(it);
        texte = std::move(place->sql);
        sqlite3_stmt* st = place->st;
        libres.erase(place);
        return st;
    }

    void rendre(std::string sql, sqlite3_stmt* st) noexcept {
        // Reset ends the statement's read, so it holds no lock while kept.
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        if (!ouverte) {
            sqlite3_finalize(st);
            return;
        }
        try {
            libres.push_front({std::move(sql), st});
        } catch (...) {
            sqlite3_finalize(st);
            return;
        }
        try {
            index.emplace(libres.front().sql, libres.begin());
        } catch (...) {
            libres.pop_front();
            sqlite3_finalize(st);
            return;
        }
        if (libres.size() > statements_gardes) oublier_le_plus_ancien();
    }

    void oublier_le_plus_ancien() noexcept {
        const auto dernier = std::prev(libres.end());
        auto [debut, fin] = index.equal_range(dernier->sql);
        while (debut != fin && debut->second != dernier) ++debut;
        index.erase(debut);
        sqlite3_finalize(dernier->st);
        libres.erase(dernier);
    }

    // Before the connection closes: a statement left would keep it open.
    void fermer() noexcept {
        index.clear();
        for (const auto& l : libres) sqlite3_finalize(l.st);
        libres.clear();
        ouverte = false;
    }
};

namespace {

// Past this many changed rows, re-reading them is no cheaper than reading
// the table whole: the list starts again, empty.
constexpr std::size_t lignes_suivies_max = 4096;

void compter_modification(void* suivi, int, const char*, const char* table, sqlite3_int64 rowid) {
    auto& s = *static_cast<Connexion::Suivi*>(suivi);
    ++s.total;
    const std::string_view nom(table);
    auto it = s.par_table.find(nom);
    if (it != s.par_table.end()) ++it->second;
    else it = s.par_table.emplace(std::string(nom), 1).first;
    Connexion::Suivi::Lignes* l = s.suivies(nom);
    if (!l) return;
    if (l->rowids.size() < lignes_suivies_max) {
        l->rowids.push_back(rowid);
    } else {
        l->rowids.clear();
        l->debut = it->second;
    }
}

// A DELETE without WHERE empties the table at once, unseen by the update
// hook; IGNORE makes SQLite delete the rows one by one. A DROP asks for a
// DELETE of the schema table and of the dropped one, which IGNORE would
// silently skip: those are let through.
int autoriser(void* suivi, int action, const char* table, const char*, const char*, const char*) {
    auto& s = *static_cast<Connexion::Suivi*>(suivi);
    switch (action) {
        case SQLITE_DROP_TABLE:
        case SQLITE_DROP_TEMP_TABLE:
        case SQLITE_DROP_VIEW:
        case SQLITE_DROP_TEMP_VIEW:
        case SQLITE_DROP_VTABLE:
            s.table_abandonnee = table ? table : "";
            return SQLITE_OK;
        case SQLITE_DELETE: {
            const std::string_view nom = table ? table : "";
            if (nom.substr(0, 7) == "sqlite_") return SQLITE_OK;
            if (nom == s.table_abandonnee) {
                s.table_abandonnee.clear();
                return SQLITE_OK;
            }
            return SQLITE_IGNORE;
        }
        default:
            return SQLITE_OK;
    }
}

}  // namespace

Connexion::Connexion(sqlite3* db)
    : db_(db), suivi_(std::make_unique<Suivi>()), reserve_(std::make_shared<Reserve>()) {
    if (db_) {
        sqlite3_update_hook(db_, compter_modification, suivi_.get());
        sqlite3_set_authorizer(db_, autoriser, suivi_.get());
    }
}

Connexion::Connexion(Connexion&& autre) noexcept
    : db_(autre.db_), suivi_(std::move(autre.suivi_)), reserve_(std::move(autre.reserve_)) {
    autre.db_ = nullptr;
}

Connexion& Connexion::operator=(Connexion&& autre) noexcept {
    if (this != &autre) {
        fermer();
        db_ = autre.db_;
        suivi_ = std::move(autre.suivi_);
        reserve_ = std::move(autre.reserve_);
        autre.db_ = nullptr;
    }
    return *this;
}

// A Requete still alive keeps the handle open until it ends (close_v2).
void Connexion::fermer() {
    if (reserve_) reserve_->fermer();
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

std::uint64_t Connexion::modifications(std::string_view table) const {
    if (!suivi_) return 0;
    const auto it = suivi_->par_table.find(table);
    return it == suivi_->par_table.end() ? 0 : it->second;
}

void Connexion::suivre_lignes(std::string_view table) {
    if (!suivi_) suivi_ = std::make_unique<Suivi>();
    if (suivi_->suivies(table)) return;
    suivi_->lignes.push_back(Suivi::Lignes{std::string(table), modifications(table), {}});
}

std::optional<std::vector<std::int64_t>> Connexion::lignes_modifiees(std::string_view table,
                                                                    std::uint64_t depuis) const {
    const Suivi::Lignes* suivies = suivi_ ? suivi_->suivies(table) : nullptr;
    if (!suivies) return std::nullopt;
    const auto& l = *suivies;
    if (depuis < l.debut || depuis - l.debut > l.rowids.size()) return std::nullopt;
    return std::vector<std::int64_t>(l.rowids.begin() + static_cast<std::ptrdiff_t>(depuis - l.debut), l.rowids.end());
}

std::uint64_t Connexion::modifications_sauf(std::span<const std::string_view> tables) const {
    if (!suivi_) return 0;
    std::uint64_t n = suivi_->total;
    for (const auto t : tables) n -= modifications(t);
    return n;
}

std::int64_t Connexion::version_donnees() {
    auto r = preparer("PRAGMA data_version");
    return r.pas() ? r.entier(0) : 0;
}

std::int64_t Connexion::version_schema() {
    auto r = preparer("PRAGMA schema_version");
    return r.pas() ? r.entier(0) : 0;
}

void Connexion::oublier_memoires() {
    if (suivi_) suivi_->memoires.clear();
}

Connexion::EtatLu Connexion::etat_lu(std::span<const std::string_view> sauf) {
    EtatLu e;
    e.version_donnees = version_donnees();
    e.version_schema = version_schema();
    auto r = preparer("SELECT date('now')");
    r.pas();
    e.date_sql = r.texte(0);
    e.modifications = modifications_sauf(sauf);
    return e;
}

std::shared_ptr<void>& Connexion::memoire_brute(std::string_view type) {
    if (!suivi_) suivi_ = std::make_unique<Suivi>();
    auto it = suivi_->memoires.find(type);
    if (it == suivi_->memoires.end()) it = suivi_->memoires.emplace(std::string(type), nullptr).first;
    return it->second;
}

Connexion::~Connexion() { fermer(); }

void Connexion::attente_occupee(int millisecondes) { sqlite3_busy_timeout(db_, millisecondes); }

void Connexion::executer(std::string_view sql) {
    const std::string texte(sql);
    char* message = nullptr;
    if (sqlite3_exec(db_, texte.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string cause = message ? texte_sqlite(message) : derniere_erreur();
        sqlite3_free(message);
        throw Erreur(cause);
    }
}

Requete Connexion::preparer(std::string_view sql) {
    std::string texte;
    if (reserve_)
        if (sqlite3_stmt* st = reserve_->prendre(sql, texte)) return Requete(db_, st, reserve_, std::move(texte));
    // Kept statements re-prepare themselves when the schema changes.
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st,
                           nullptr) != SQLITE_OK)
        throw Erreur(derniere_erreur());
    return Requete(db_, st, reserve_, std::string(sql));
}

std::string Connexion::derniere_erreur() const { return texte_sqlite(sqlite3_errmsg(db_)); }

std::int64_t Connexion::changements() const { return sqlite3_changes64(db_); }

std::int64_t Connexion::dernier_id() const { return sqlite3_last_insert_rowid(db_); }

bool Connexion::en_transaction() const { return sqlite3_get_autocommit(db_) == 0; }

std::int64_t Connexion::version_utilisateur() {
    auto r = preparer("PRAGMA user_version");
    return r.pas() ? r.entier(0) : 0;
}

void Connexion::definir_version_utilisateur(std::int64_t version) {
    // Pragmas take no parameters; the value is a number we format ourselves.
    executer("PRAGMA user_version = " + std::to_string(version));
}

// Outermost, the write lock is taken at the start: a deferred transaction
// that read first and then found another connection writing would get
// "database is locked" at once, without waiting the busy timeout, since
// waiting could deadlock the two.
Transaction::Transaction(Connexion& connexion)
    : connexion_(connexion), exterieure_(sqlite3_get_autocommit(connexion.get()) != 0) {
    connexion_.executer(exterieure_ ? "BEGIN IMMEDIATE" : "SAVEPOINT tarvik_transaction");
}

Transaction::~Transaction() {
    if (!ouverte_) return;
    // Never throw from here: a failed rollback leaves the error to the next statement.
    sqlite3_exec(connexion_.get(),
                 exterieure_ ? "ROLLBACK" : "ROLLBACK TO tarvik_transaction; RELEASE tarvik_transaction", nullptr,
                 nullptr, nullptr);
}

void Transaction::valider() {
    connexion_.executer(exterieure_ ? "COMMIT" : "RELEASE tarvik_transaction");
    ouverte_ = false;
}

Requete::Requete(sqlite3* db, sqlite3_stmt* st, std::shared_ptr<Connexion::Reserve> reserve, std::string sql)
    : db_(db), st_(st), reserve_(std::move(reserve)), sql_(std::move(sql)) {}

Requete::Requete(Requete&& autre) noexcept
    : db_(autre.db_), st_(autre.st_), reserve_(std::move(autre.reserve_)), sql_(std::move(autre.sql_)) {
    autre.st_ = nullptr;
}

Requete::~Requete() {
    if (st_ && reserve_) reserve_->rendre(std::move(sql_), st_);
    else if (st_) sqlite3_finalize(st_);
}

void Requete::verifier(int code, const char* action) {
    if (code != SQLITE_OK) throw Erreur(std::string(action) + " : " + texte_sqlite(sqlite3_errmsg(db_)));
}

Requete& Requete::lier(int indice, std::int64_t valeur) {
    verifier(sqlite3_bind_int64(st_, indice, valeur), "liaison");
    return *this;
}

Requete& Requete::lier(int indice, double valeur) {
    verifier(sqlite3_bind_double(st_, indice, valeur), "liaison");
    return *this;
}

Requete& Requete::lier(int indice, std::string_view texte) {
    verifier(sqlite3_bind_text64(st_, indice, texte.data(), texte.size(), SQLITE_TRANSIENT, SQLITE_UTF8),
             "liaison");
    return *this;
}

Requete& Requete::lier_sans_copie(int indice, std::string_view texte) {
    verifier(sqlite3_bind_text64(st_, indice, texte.data(), texte.size(), SQLITE_STATIC, SQLITE_UTF8), "liaison");
    return *this;
}

Requete& Requete::lier(int indice, std::span<const std::uint8_t> octets) {
    // A zero-length blob still binds as a blob, not as NULL.
    static const std::uint8_t vide = 0;
    verifier(sqlite3_bind_blob64(st_, indice, octets.empty() ? &vide : octets.data(), octets.size(),
                                 SQLITE_TRANSIENT),
             "liaison");
    return *this;
}

Requete& Requete::lier_nul(int indice) {
    verifier(sqlite3_bind_null(st_, indice), "liaison");
    return *this;
}

bool Requete::pas() {
    const int code = sqlite3_step(st_);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    throw Erreur(texte_sqlite(sqlite3_errmsg(db_)));
}

void Requete::reinitialiser() {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
}

int Requete::colonnes() const { return sqlite3_column_count(st_); }

bool Requete::est_nul(int colonne) const { return sqlite3_column_type(st_, colonne) == SQLITE_NULL; }

Requete::Type Requete::type(int colonne) const {
    switch (sqlite3_column_type(st_, colonne)) {
        case SQLITE_INTEGER: return Type::entier;
        case SQLITE_FLOAT: return Type::reel;
        case SQLITE_TEXT: return Type::texte;
        case SQLITE_BLOB: return Type::octets;
        default: return Type::nul;
    }
}

std::int64_t Requete::entier(int colonne) const { return sqlite3_column_int64(st_, colonne); }

double Requete::reel(int colonne) const { return sqlite3_column_double(st_, colonne); }

namespace {

// The text of a column's value, read through the value itself: each
// sqlite3_column_* call looks the column up again, and loading a household
// reads hundreds of thousands of them. The value is unprotected, which only
// matters to a connection shared between threads; ours are opened NOMUTEX,
// one thread each.
std::string texte_de(sqlite3_value* v) {
    const auto* t = sqlite3_value_text(v);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_value_bytes(v)))
             : std::string();
}

}  // namespace

std::string Requete::texte(int colonne) const { return texte_de(sqlite3_column_value(st_, colonne)); }

std::optional<std::int64_t> Requete::entier_ou_rien(int colonne) const {
    auto* v = sqlite3_column_value(st_, colonne);
    if (sqlite3_value_type(v) == SQLITE_NULL) return std::nullopt;
    return sqlite3_value_int64(v);
}

std::optional<double> Requete::reel_ou_rien(int colonne) const {
    auto* v = sqlite3_column_value(st_, colonne);
    if (sqlite3_value_type(v) == SQLITE_NULL) return std::nullopt;
    return sqlite3_value_double(v);
}

std::optional<std::string> Requete::texte_ou_rien(int colonne) const {
    auto* v = sqlite3_column_value(st_, colonne);
    if (sqlite3_value_type(v) == SQLITE_NULL) return std::nullopt;
    return texte_de(v);
}

std::vector<std::uint8_t> Requete::octets(int colonne) const {
    const auto* b = static_cast<const std::uint8_t*>(sqlite3_column_blob(st_, colonne));
    return b ? std::vector<std::uint8_t>(b, b + sqlite3_column_bytes(st_, colonne)) : std::vector<std::uint8_t>();
}

std::string_view Requete::vue_octets(int colonne) const {
    const auto* b = static_cast<const char*>(sqlite3_column_blob(st_, colonne));
    return b ? std::string_view(b, static_cast<std::size_t>(sqlite3_column_bytes(st_, colonne))) : std::string_view();
}

}  // namespace tarvik::base
