/*
 * Describes installed ZIM archives in two forms: JSON rows for a page, and structs that each keep
 * an opened archive. Both paths open an archive, read its metadata and look up the state of its
 * full-text index, and both catch failures one archive at a time, so a bad file shortens the list
 * instead of emptying it. The JSON path goes through the shared EtatWikipedia, whose running job
 * name is read under a mutex; the struct path opens the files itself and uses no shared state.
 */
#include "moteur/wikipedia/livres_wikipedia.h"

#include <algorithm>

#include "moteur/commun/texte.h"

namespace tarvik::wikipedia {

namespace {

bool a_des_images(const zim::ArchiveZim& archive) {
    // Judged from the archive's list of MIME types, without visiting its entries. SVG does not
    // count, so an archive whose only image type is image/svg+xml reads as having none.
    return std::any_of(archive.types_mime().begin(), archive.types_mime().end(), [](const std::string& m) {
        return m.starts_with("image/") && m != "image/svg+xml";
    });
}

bool chiffre(char c) { return c >= '0' && c <= '9'; }

// The last "dddd-dd" of a file name, if any.
std::optional<std::string> mois_du_nom(const std::string& nom) {
    // `i` is the exclusive end of the seven-character window, so going down finds the last match
    // first: in "wikipedia_fr_2024-05.zim" (24 characters) it stops at i = 20, d = 13. A name
    // under seven characters skips the loop, which keeps `i - 7` from wrapping. Only digits are
    // checked, not that the month exists.
    for (std::size_t i = nom.size(); i >= 7; --i) {
        const std::size_t d = i - 7;
        if (chiffre(nom[d]) && chiffre(nom[d + 1]) && chiffre(nom[d + 2]) && chiffre(nom[d + 3]) && nom[d + 4] == '-' &&
            chiffre(nom[d + 5]) && chiffre(nom[d + 6]))
            return nom.substr(d, 7);
    }
    return std::nullopt;
}

}  // namespace

nlohmann::ordered_json etat_index_json(const EtatIndex& etat) {
    nlohmann::ordered_json j;
    // The keys after "etat" depend on the state, so a reader must look at "etat" before asking for
    // the others.
    if (const auto* p = std::get_if<IndexPartiel>(&etat)) {
        j["etat"] = "partiel";
        j["fait"] = p->fait;
        j["total"] = p->total;
    } else if (const auto* c = std::get_if<IndexComplet>(&etat)) {
        j["etat"] = "complet";
        j["articles"] = c->articles;
        j["octets"] = c->octets;
        j["secondes"] = c->secondes;
    } else {
        j["etat"] = "absent";
    }
    return j;
}

nlohmann::ordered_json livres_zim(EtatWikipedia& etat, const std::vector<std::string>& fichiers,
                                  const std::optional<std::string>& en_cours) {
    auto livres = nlohmann::ordered_json::array();
    for (const std::string& fichier : fichiers) {
        try {
            const auto archive = ouvrir_archive_wikipedia(etat, fichier);
            const auto titre = zim::metadonnee_zim(*archive, "Title");
            const auto description = zim::metadonnee_zim(*archive, "Description");
            const auto langue = zim::metadonnee_zim(*archive, "Language");
            const auto date = zim::metadonnee_zim(*archive, "Date");
            const auto createur = zim::metadonnee_zim(*archive, "Creator");
            const auto editeur = zim::metadonnee_zim(*archive, "Publisher");
            const fs::path index = chemin_index_wikipedia(etat.dossier_donnees / "index", archive->chemin());
            // The row is appended only once it is complete, so an exception in any step leaves no
            // half-filled object in the list.
            nlohmann::ordered_json l;
            l["fichier"] = fichier;
            l["titre"] = titre && !titre->empty() ? *titre : fichier;
            l["description"] = description.value_or("");
            l["langue"] = langue.value_or("");
            l["date"] = date.value_or("");
            l["createur"] = createur.value_or("");
            l["editeur"] = editeur.value_or("");
            l["articles"] = archive->liste_titres().positions();
            l["octets"] = archive->taille();
            l["images"] = a_des_images(*archive);
            l["index"] = etat_index_json(ouvrir_index_wikipedia(index, *archive));
            l["plein_texte_possible"] = archive->taille() <= TAILLE_MAX_INDEXABLE;
            // An empty optional equals no string, so this is false for every row when no job is
            // running.
            l["indexation_en_cours"] = en_cours == fichier;
            livres.push_back(std::move(l));
        } catch (const std::exception&) {
            // An archive that cannot be described is not listed.
        }
    }
    return livres;
}

nlohmann::ordered_json livres_wikipedia(EtatWikipedia& etat) {
    std::optional<std::string> en_cours;
    {
        // The lock covers only the copy; opening archives below is slow work and runs without it.
        // The name is therefore a snapshot, and the job may end before the rows are built.
        std::lock_guard verrou(etat.verrou_en_cours);
        en_cours = etat.en_cours;
    }
    const auto fichiers = archives_wikipedia(etat.dossier_donnees);
    oublier_archives_desinstallees(etat, fichiers);
    return livres_zim(etat, fichiers, en_cours);
}

std::vector<WikipediaDisponible> wikipedias_disponibles(const std::vector<fs::path>& archives,
                                                        const fs::path& dossier_index) {
    std::vector<WikipediaDisponible> liste;
    for (const fs::path& chemin : archives) {
        try {
            auto archive = std::make_shared<const zim::ArchiveZim>(zim::ouvrir_zim(chemin));
            WikipediaDisponible d;
            d.fichier = utf8_avec_remplacement(chemin.filename().native());
            // A date such as "2024-05-17" is cut to "2024-05". A missing or shorter one falls back
            // to the month in the file name.
            const auto date = zim::metadonnee_zim(*archive, "Date");
            // Seven bytes cut inside a character are repaired to U+FFFD.
            if (date && date->size() >= 7)
                d.date = utf8_avec_remplacement(std::string_view(*date).substr(0, 7));
            else
                d.date = mois_du_nom(d.fichier).value_or("date inconnue");
            std::optional<std::string> langue;
            // This inner catch keeps the archive when its language cannot be read; without it the
            // outer catch would drop the whole entry.
            try {
                langue = zim::metadonnee_zim(*archive, "Language");
            } catch (const std::exception&) {
            }
            // "eng" gives "en"; "fra", any other language and a missing value give "fr".
            d.langue = langue && langue->size() >= 2 && langue->starts_with("en") ? "en" : "fr";
            const fs::path index = chemin_index_wikipedia(dossier_index, chemin);
            if (std::holds_alternative<IndexComplet>(ouvrir_index_wikipedia(index, *archive))) d.index = index;
            const auto& uuid = archive->entete().uuid;
            // Takes 15 bits of the UUID, so the result lies between 0 and 32767 and is the same
            // each time the archive is listed. Bytes 52 and 146 give 52 + 256 * 18 = 4660.
            d.numero = static_cast<std::uint16_t>(uuid[0] + 256 * (uuid[1] % 128));
            // Moved last, because the lines above still read through `archive`.
            d.archive = std::move(archive);
            liste.push_back(std::move(d));
        } catch (const std::exception&) {
            // Unopenable archive or unreadable Date: left out.
        }
    }
    // Text order is date order for "dddd-dd", so "2024-05" comes before "2023-11"; archives of the
    // same month keep the caller's order.
    std::stable_sort(liste.begin(), liste.end(),
                     [](const WikipediaDisponible& a, const WikipediaDisponible& b) { return a.date > b.date; });
    return liste;
}

}  // namespace tarvik::wikipedia
