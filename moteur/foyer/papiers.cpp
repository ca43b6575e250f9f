// Personal papers and their pages: the listing, the checks that run before
// the single write of each command, and the deletions that overwrite what
// they free.
#include "moteur/foyer/papiers.h"

#include <algorithm>

#include "moteur/commun/erreur.h"
#include "moteur/commun/images.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/membres.h"
#include "moteur/foyer/reglages.h"

namespace tarvik::foyer {

namespace {

constexpr std::string_view type_pdf = "application/pdf";

void lier_option(base::Requete& r, int indice, const std::optional<std::string>& valeur) {
    if (valeur) r.lier(indice, *valeur); else r.lier_nul(indice);
}

std::string etiquette_anglaise(const std::string& francais) {
    if (francais == "Date du document") return "Document date";
    if (francais == "Date de fin de validité") return "Expiration date";
    if (francais == "Miniature") return "Thumbnail";
    return francais;
}

std::string en_minuscules_ascii(std::string texte) {
    std::transform(texte.begin(), texte.end(), texte.begin(),
                   [](unsigned char c) { return c < 0x80 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c); });
    return texte;
}

Erreur papier_introuvable(std::int64_t id) { return Erreur("papier introuvable : " + std::to_string(id)); }

}  // namespace

nlohmann::ordered_json papier_en_json(const Papier& p) {
    const auto ou_nul = [](const auto& v) { return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr); };
    nlohmann::ordered_json j;
    j["id"] = ou_nul(p.id);
    j["membre_id"] = p.membre_id;
    j["genre"] = p.genre;
    j["intitule"] = p.intitule;
    j["date_document"] = ou_nul(p.date_document);
    j["expire_le"] = ou_nul(p.expire_le);
    j["notes"] = p.notes;
    j["ajoute_le"] = p.ajoute_le;
    auto fichiers = nlohmann::ordered_json::array();
    for (const auto& f : p.fichiers) {
        nlohmann::ordered_json page;
        page["id"] = f.id;
        page["pdf"] = f.pdf;
        fichiers.push_back(std::move(page));
    }
    j["fichiers"] = std::move(fichiers);
    j["jours_restants"] = ou_nul(p.jours_restants);
    return j;
}

std::vector<Papier> lire_papiers(base::Connexion& connexion, std::optional<std::int64_t> membre_id) {
    auto r = connexion.preparer(
        "SELECT id, membre_id, genre, intitule, date_document, expire_le, notes, ajoute_le, "
        "CAST(julianday(expire_le) - julianday('now', 'start of day') AS INTEGER) FROM papiers "
        "WHERE ?1 IS NULL OR membre_id = ?1 "
        "ORDER BY membre_id, genre, coalesce(date_document, ajoute_le) DESC, id DESC");
    if (membre_id) r.lier(1, *membre_id); else r.lier_nul(1);
    std::vector<Papier> papiers;
    while (r.pas()) {
        Papier p;
        p.id = r.entier(0);
        p.membre_id = r.entier(1);
        p.genre = r.texte(2);
        p.intitule = r.texte(3);
        p.date_document = r.texte_ou_rien(4);
        p.expire_le = r.texte_ou_rien(5);
        p.notes = r.texte(6);
        p.ajoute_le = r.texte(7);
        p.jours_restants = r.entier_ou_rien(8);
        papiers.push_back(std::move(p));
    }
    auto pages = connexion.preparer("SELECT id, type_mime = ?2 FROM papiers_images WHERE papier_id = ?1 ORDER BY rang, id");
    for (auto& p : papiers) {
        pages.reinitialiser();
        pages.lier(1, *p.id).lier(2, type_pdf);
        while (pages.pas()) p.fichiers.push_back({pages.entier(0), pages.entier(1) != 0});
    }
    return papiers;
}

void verifier_date_champ(base::Connexion& connexion, const std::optional<std::string>& date,
                         const std::string& etiquette) {
    if (!date) return;
    // The household connection's SQLite (SQLCipher 4.6) gives back a
    // normalised date, so an impossible day such as 2023-02-29 differs.
    auto r = connexion.preparer("SELECT length(?1) = 10 AND date(?1) IS ?1");
    r.lier(1, *date);
    if (r.pas() && r.entier(0) == 1) return;
    throw message_bilingue(etiquette + " invalide : " + *date + " (attendu AAAA-MM-JJ).",
                           "Invalid " + en_minuscules_ascii(etiquette_anglaise(etiquette)) + ": " + *date +
                               " (expected YYYY-MM-DD).");
}

std::int64_t enregistrer_papier(base::Connexion& connexion, const Papier& p) {
    if (p.genre != "identite" && p.genre != "ordonnance")
        throw Erreur("genre de papier inconnu : " + extrait_pour_message(p.genre));
    const std::string intitule = rogner_blancs(p.intitule);
    if (intitule.empty()) throw message_bilingue("Indiquez de quel papier il s'agit.", "Say which document this is.");
    verifier_date_champ(connexion, p.date_document, "Date du document");
    verifier_date_champ(connexion, p.expire_le, "Date de fin de validité");
    // Checked here so that an unknown member gets its sentence rather than the foreign key's.
    exiger_membre(connexion, p.membre_id);
    auto r = connexion.preparer(
        p.id ? "UPDATE papiers SET membre_id = ?1, genre = ?2, intitule = ?3, date_document = ?4, expire_le = ?5, "
               "notes = ?6 WHERE id = ?7"
             : "INSERT INTO papiers (membre_id, genre, intitule, date_document, expire_le, notes) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    r.lier(1, p.membre_id).lier(2, p.genre).lier(3, intitule);
    lier_option(r, 4, p.date_document);
    lier_option(r, 5, p.expire_le);
    r.lier(6, p.notes);
    if (p.id) r.lier(7, *p.id);
    r.pas();
    if (p.id) {
        if (connexion.changements() == 0) throw papier_introuvable(*p.id);
        return *p.id;
    }
    return connexion.dernier_id();
}

void supprimer_papier(base::Connexion& connexion, std::int64_t id) {
    // The cascade removes the pages in the same statement.
    executer_avec_secure_delete(connexion, "DELETE FROM papiers WHERE id = ?1", id);
}

void supprimer_fichier_papier(base::Connexion& connexion, std::int64_t page_id) {
    executer_avec_secure_delete(connexion, "DELETE FROM papiers_images WHERE id = ?1", page_id);
}

std::optional<std::string> type_page(std::span<const std::uint8_t> page) {
    constexpr std::string_view pdf = "%PDF-";
    if (page.size() >= pdf.size() && std::equal(pdf.begin(), pdf.end(), page.begin())) return std::string(type_pdf);
    const auto format = format_image(page);
    if (!format) return std::nullopt;
    switch (*format) {
        case FormatImage::jpeg: return "image/jpeg";
        case FormatImage::png: return "image/png";
        case FormatImage::webp: return "image/webp";
    }
    return std::nullopt;
}

std::int64_t ajouter_image_papier(base::Connexion& connexion, std::int64_t papier_id,
                                  std::span<const std::uint8_t> page, std::span<const std::uint8_t> miniature) {
    if (page.empty()) throw message_bilingue("Fichier vide.", "The file is empty.");
    if (page.size() > taille_page_max)
        throw message_bilingue("Fichier trop lourd (20 Mo au plus).", "File too large (20 MB at most).");
    const auto type = type_page(page);
    if (!type)
        throw message_bilingue("Format non reconnu : photo JPEG, PNG ou WebP, ou PDF.",
                               "Unrecognized format: JPEG, PNG, or WebP photo, or PDF.");
    verifier_image(miniature, "Miniature");
    auto existe = connexion.preparer("SELECT id FROM papiers WHERE id = ?1");
    existe.lier(1, papier_id);
    if (!existe.pas()) throw papier_introuvable(papier_id);
    auto r = connexion.preparer(
        "INSERT INTO papiers_images (papier_id, rang, image, miniature, type_mime) "
        "VALUES (?1, (SELECT coalesce(max(rang), 0) + 1 FROM papiers_images WHERE papier_id = ?1), ?2, ?3, ?4)");
    r.lier(1, papier_id).lier(2, page).lier(3, miniature).lier(4, *type);
    r.pas();
    return connexion.dernier_id();
}

std::vector<std::uint8_t> lire_image_papier(base::Connexion& connexion, std::int64_t page_id, ColonnePage colonne) {
    // The column's name comes from this fixed pair, never from the caller.
    auto r = connexion.preparer(colonne == ColonnePage::image ? "SELECT image FROM papiers_images WHERE id = ?1"
                                                              : "SELECT miniature FROM papiers_images WHERE id = ?1");
    r.lier(1, page_id);
    if (!r.pas()) throw Erreur("fichier introuvable : " + std::to_string(page_id));
    return r.octets(0);
}

}  // namespace tarvik::foyer
