// The household schema's DDL and the registry of synchronised tables. This
// text is a file format: column order, types, defaults and checks are those
// every earlier file was created with, and migrations append the rest.
#include "moteur/foyer/schema.h"

#include <array>

namespace tarvik::foyer::schema {

// Columns that older files gain by migration and that no CREATE lists
// (membres.sac_litres, sac_articles.leger, ajoute_le of stock, bags and
// objects) are absent here on purpose: every file gets them from the
// migration, after the created columns.
const std::string_view lot_personnes = R"sql(
CREATE TABLE IF NOT EXISTS membres (
  id INTEGER PRIMARY KEY,
  prenom TEXT NOT NULL,
  categorie TEXT NOT NULL CHECK (categorie IN ('adulte', 'enfant', 'bebe', 'animal')),
  annee_naissance INTEGER,
  poids_kg REAL,
  traitements TEXT NOT NULL DEFAULT '',
  allergies TEXT NOT NULL DEFAULT '',
  notes TEXT NOT NULL DEFAULT '',
  sac_verifie_le TEXT,
  porte_par INTEGER REFERENCES membres(id) ON DELETE SET NULL
);
CREATE TABLE IF NOT EXISTS membres_photos (
  membre_id INTEGER PRIMARY KEY REFERENCES membres(id) ON DELETE CASCADE,
  photo BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS membres_avatars (
  membre_id INTEGER PRIMARY KEY REFERENCES membres(id) ON DELETE CASCADE,
  modele TEXT NOT NULL,
  origine TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS sac_articles (
  id INTEGER PRIMARY KEY,
  membre_id INTEGER NOT NULL REFERENCES membres(id) ON DELETE CASCADE,
  nom TEXT NOT NULL,
  quantite REAL NOT NULL DEFAULT 1,
  poids_g REAL,
  peremption TEXT,
  present INTEGER NOT NULL DEFAULT 0,
  litres REAL,
  energie_le TEXT,
  pile_format TEXT,
  pile_chimie TEXT,
  piles_par_jeu INTEGER,
  piles_rechange INTEGER,
  heures_par_jeu REAL,
  consommation_ma REAL,
  batterie_modele TEXT,
  confie INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS stock_articles (
  id INTEGER PRIMARY KEY,
  categorie TEXT NOT NULL,
  nom TEXT NOT NULL,
  quantite REAL NOT NULL,
  unite TEXT NOT NULL,
  emplacement TEXT NOT NULL DEFAULT '',
  peremption TEXT,
  litres_par_unite REAL,
  kcal_par_unite REAL
);
CREATE TABLE IF NOT EXISTS elements_carte (
  id INTEGER PRIMARY KEY,
  genre TEXT NOT NULL CHECK (genre IN ('point', 'zone', 'trace')),
  nom TEXT NOT NULL,
  notes TEXT NOT NULL DEFAULT '',
  couleur TEXT NOT NULL DEFAULT '#d9480f',
  geometrie TEXT NOT NULL,
  categorie TEXT NOT NULL DEFAULT '',
  trajet TEXT,
  objet_radio TEXT,
  lieu TEXT,
  infos TEXT
);
CREATE TABLE IF NOT EXISTS spot_abonnements (
  cle_spot TEXT PRIMARY KEY,
  nom TEXT NOT NULL DEFAULT '',
  categorie TEXT NOT NULL DEFAULT '',
  abonne_le_ms INTEGER NOT NULL,
  vu_le_ms INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS spot_contributions (
  id INTEGER PRIMARY KEY,
  cle_spot TEXT NOT NULL,
  auteur TEXT NOT NULL DEFAULT '',
  genre TEXT NOT NULL DEFAULT 'observation',
  etat TEXT,
  gravite TEXT,
  texte TEXT NOT NULL DEFAULT '',
  le_ms INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_spot_contributions_cle ON spot_contributions(cle_spot);
CREATE TABLE IF NOT EXISTS consommations (
  id INTEGER PRIMARY KEY,
  article_id INTEGER NOT NULL REFERENCES stock_articles(id) ON DELETE CASCADE,
  le TEXT NOT NULL DEFAULT (date('now')),
  quantite REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS reglages (
  cle TEXT PRIMARY KEY,
  valeur TEXT NOT NULL
);
)sql";

const std::string_view lot_lieux = R"sql(
CREATE TABLE IF NOT EXISTS habitations (
  id INTEGER PRIMARY KEY,
  nom TEXT NOT NULL,
  role TEXT NOT NULL CHECK (role IN ('principal', 'secondaire', 'repli')),
  commune TEXT NOT NULL DEFAULT '',
  lat REAL,
  lon REAL,
  logement TEXT NOT NULL DEFAULT 'maison' CHECK (logement IN ('maison', 'appartement')),
  etage INTEGER NOT NULL DEFAULT 0,
  espace_refuge INTEGER NOT NULL DEFAULT 0,
  chauffage_combustion INTEGER NOT NULL DEFAULT 0,
  groupe_electrogene INTEGER NOT NULL DEFAULT 0,
  expositions TEXT NOT NULL DEFAULT '',
  notes TEXT NOT NULL DEFAULT '',
  sous_sol INTEGER NOT NULL DEFAULT 0,
  puits INTEGER NOT NULL DEFAULT 0,
  adresse TEXT NOT NULL DEFAULT '',
  code_postal TEXT NOT NULL DEFAULT '',
  foyer_chauffage TEXT NOT NULL DEFAULT '',
  ramonage_le TEXT,
  duplex INTEGER NOT NULL DEFAULT 0,
  cellier INTEGER NOT NULL DEFAULT 0,
  annexe INTEGER NOT NULL DEFAULT 0,
  jardin INTEGER NOT NULL DEFAULT 0,
  panneaux_solaires INTEGER NOT NULL DEFAULT 0,
  batterie_solaire INTEGER NOT NULL DEFAULT 0,
  chaudiere TEXT NOT NULL DEFAULT '',
  entretien_chaudiere_le TEXT,
  sureleve INTEGER NOT NULL DEFAULT 0,
  protection_inondation INTEGER NOT NULL DEFAULT 0,
  toiture TEXT NOT NULL DEFAULT '',
  pieces TEXT NOT NULL DEFAULT '[]',
  structures TEXT NOT NULL DEFAULT '[]'
);
CREATE TABLE IF NOT EXISTS habitation_scenarios (
  habitation_id INTEGER NOT NULL REFERENCES habitations(id) ON DELETE CASCADE,
  scenario TEXT NOT NULL,
  PRIMARY KEY (habitation_id, scenario)
);
CREATE TABLE IF NOT EXISTS taches (
  id INTEGER PRIMARY KEY,
  habitation_id INTEGER NOT NULL REFERENCES habitations(id) ON DELETE CASCADE,
  scenario TEXT NOT NULL,
  cle TEXT,
  texte TEXT NOT NULL,
  fait_le TEXT
);
-- A checklist's update looks each task up by its place, scenario and key.
CREATE INDEX IF NOT EXISTS taches_lieu ON taches(habitation_id, scenario, cle);
CREATE TABLE IF NOT EXISTS operation (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  scenario TEXT NOT NULL,
  habitation_id INTEGER REFERENCES habitations(id) ON DELETE SET NULL,
  debut TEXT NOT NULL DEFAULT (datetime('now'))
);
)sql";

const std::string_view lot_plan_familial = R"sql(
CREATE TABLE IF NOT EXISTS plan_contacts (
  id INTEGER PRIMARY KEY,
  nom TEXT NOT NULL,
  lien TEXT NOT NULL DEFAULT '',
  telephone TEXT NOT NULL DEFAULT '',
  autre_telephone TEXT NOT NULL DEFAULT '',
  indicatif_radio TEXT NOT NULL DEFAULT '',
  adresse TEXT NOT NULL DEFAULT '',
  role TEXT NOT NULL DEFAULT '',
  hors_zone INTEGER NOT NULL DEFAULT 0,
  ordre_appel INTEGER,
  notes TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS plan_roles (
  id INTEGER PRIMARY KEY,
  tache TEXT NOT NULL,
  precision TEXT NOT NULL DEFAULT '',
  membre_id INTEGER REFERENCES membres(id) ON DELETE CASCADE,
  contact_id INTEGER REFERENCES plan_contacts(id) ON DELETE CASCADE,
  CHECK ((membre_id IS NULL) <> (contact_id IS NULL))
);
CREATE TABLE IF NOT EXISTS plan_rendez_vous (
  id INTEGER PRIMARY KEY,
  niveau TEXT NOT NULL CHECK (niveau IN ('domicile', 'quartier', 'commune', 'base-arriere')),
  nom TEXT NOT NULL,
  adresse TEXT NOT NULL DEFAULT '',
  element_carte_id INTEGER,
  habitation_id INTEGER REFERENCES habitations(id) ON DELETE SET NULL,
  trajet_fait_le TEXT,
  notes TEXT NOT NULL DEFAULT '',
  contact_id INTEGER REFERENCES plan_contacts(id) ON DELETE SET NULL
);
CREATE TABLE IF NOT EXISTS plan_etablissements (
  id INTEGER PRIMARY KEY,
  nom TEXT NOT NULL,
  membre_id INTEGER REFERENCES membres(id) ON DELETE SET NULL,
  adresse TEXT NOT NULL DEFAULT '',
  telephone TEXT NOT NULL DEFAULT '',
  notes TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS plan_communication (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  consignes TEXT NOT NULL DEFAULT '',
  creneaux_radio TEXT NOT NULL DEFAULT '',
  frequences TEXT NOT NULL DEFAULT ''
);
)sql";

const std::string_view lot_plans_crise = R"sql(
CREATE TABLE IF NOT EXISTS plans_crise (
  habitation_id INTEGER NOT NULL REFERENCES habitations(id) ON DELETE CASCADE,
  scenario TEXT NOT NULL,
  abri TEXT NOT NULL DEFAULT '',
  destination_id INTEGER REFERENCES plan_rendez_vous(id) ON DELETE SET NULL,
  destination_secours_id INTEGER REFERENCES plan_rendez_vous(id) ON DELETE SET NULL,
  itineraire_id INTEGER,
  itineraire_secours_id INTEGER,
  deplacement TEXT NOT NULL DEFAULT '',
  notes TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (habitation_id, scenario)
);
)sql";

const std::string_view lot_plans_crise_reponses = R"sql(
CREATE TABLE IF NOT EXISTS plans_crise_reponses (
  habitation_id INTEGER NOT NULL REFERENCES habitations(id) ON DELETE CASCADE,
  scenario TEXT NOT NULL,
  cle TEXT NOT NULL,
  reponse TEXT NOT NULL,
  PRIMARY KEY (habitation_id, scenario, cle)
);
)sql";

const std::string_view lot_carnet = R"sql(
CREATE TABLE IF NOT EXISTS carnet_de_bord (
  id INTEGER PRIMARY KEY,
  le TEXT NOT NULL DEFAULT (datetime('now')),
  categorie TEXT NOT NULL CHECK (categorie IN ('evenement', 'decision', 'sante', 'ressources', 'radio', 'meteo')),
  texte TEXT NOT NULL,
  lat REAL,
  lon REAL,
  auteur TEXT NOT NULL DEFAULT '',
  evenement_scenario TEXT,
  evenement_debut TEXT
);
CREATE INDEX IF NOT EXISTS carnet_de_bord_le ON carnet_de_bord (le);
)sql";

const std::string_view lot_notes_fiches = R"sql(
CREATE TABLE IF NOT EXISTS notes_fiches (
  document TEXT NOT NULL,
  numero INTEGER NOT NULL,
  texte TEXT NOT NULL,
  PRIMARY KEY (document, numero)
);
)sql";

const std::string_view lot_papiers = R"sql(
CREATE TABLE IF NOT EXISTS papiers (
  id INTEGER PRIMARY KEY,
  membre_id INTEGER NOT NULL REFERENCES membres(id) ON DELETE CASCADE,
  genre TEXT NOT NULL CHECK (genre IN ('identite', 'ordonnance')),
  intitule TEXT NOT NULL,
  date_document TEXT,
  expire_le TEXT,
  notes TEXT NOT NULL DEFAULT '',
  ajoute_le TEXT NOT NULL DEFAULT (date('now'))
);
CREATE INDEX IF NOT EXISTS papiers_membre ON papiers (membre_id);
CREATE TABLE IF NOT EXISTS papiers_images (
  id INTEGER PRIMARY KEY,
  papier_id INTEGER NOT NULL REFERENCES papiers(id) ON DELETE CASCADE,
  rang INTEGER NOT NULL,
  image BLOB NOT NULL,
  miniature BLOB NOT NULL,
  type_mime TEXT NOT NULL DEFAULT 'image/jpeg'
);
CREATE INDEX IF NOT EXISTS papiers_images_papier ON papiers_images (papier_id, rang);
)sql";

const std::string_view lot_notifications = R"sql(
CREATE TABLE IF NOT EXISTS notifications_rappels (
  id INTEGER PRIMARY KEY,
  mode TEXT NOT NULL CHECK (mode IN ('preparation', 'operations')),
  priorite TEXT NOT NULL CHECK (priorite IN ('info', 'attention', 'critique')) DEFAULT 'attention',
  titre TEXT NOT NULL,
  detail TEXT NOT NULL DEFAULT '',
  echeance TEXT NOT NULL,
  recurrence TEXT NOT NULL CHECK (recurrence IN ('aucune', 'horaire', 'quotidienne', 'hebdomadaire', 'mensuelle', 'semestrielle')) DEFAULT 'aucune',
  intervalle INTEGER NOT NULL DEFAULT 1,
  page TEXT,
  onglet TEXT,
  actif INTEGER NOT NULL DEFAULT 1,
  cree_le TEXT NOT NULL DEFAULT (datetime('now')),
  dernier_declenchement TEXT
);
CREATE INDEX IF NOT EXISTS notifications_rappels_echeance ON notifications_rappels (actif, echeance);
CREATE TABLE IF NOT EXISTS notifications_etats (
  cle TEXT PRIMARY KEY,
  empreinte TEXT NOT NULL DEFAULT '',
  acquittee_le TEXT,
  reportee_jusquau TEXT
);
CREATE TABLE IF NOT EXISTS notifications_journal (
  id INTEGER PRIMARY KEY,
  le TEXT NOT NULL DEFAULT (datetime('now')),
  mode TEXT NOT NULL CHECK (mode IN ('preparation', 'operations')),
  priorite TEXT NOT NULL CHECK (priorite IN ('info', 'attention', 'critique')),
  categorie TEXT NOT NULL,
  cle TEXT NOT NULL,
  titre TEXT NOT NULL,
  detail TEXT NOT NULL DEFAULT '',
  statut TEXT NOT NULL CHECK (statut IN ('emise', 'acquittee', 'reportee')) DEFAULT 'emise'
);
CREATE INDEX IF NOT EXISTS notifications_journal_le ON notifications_journal (le DESC, id DESC);
)sql";

const std::string_view lot_journal = R"sql(
CREATE TABLE IF NOT EXISTS journal (
  id INTEGER PRIMARY KEY,
  le_ms INTEGER NOT NULL,
  appareil INTEGER NOT NULL,
  auteur INTEGER,
  auteur_nom TEXT NOT NULL DEFAULT '',
  sujet TEXT NOT NULL,
  sujet_uid TEXT,
  action TEXT NOT NULL CHECK (action IN ('ajout', 'modification', 'retrait')),
  avant TEXT,
  apres TEXT,
  rang INTEGER,
  empreinte TEXT
);
CREATE INDEX IF NOT EXISTS journal_sujet ON journal(sujet, sujet_uid);
CREATE INDEX IF NOT EXISTS journal_chaine ON journal(appareil, rang);
CREATE INDEX IF NOT EXISTS journal_date ON journal(le_ms);
-- The rows still to seal, found without walking the whole journal.
CREATE INDEX IF NOT EXISTS journal_a_sceller ON journal(appareil, id) WHERE empreinte IS NULL;
CREATE TABLE IF NOT EXISTS journal_etat (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  suspendu INTEGER NOT NULL DEFAULT 0,
  auteur INTEGER
);
INSERT OR IGNORE INTO journal_etat (id) VALUES (1);
UPDATE journal_etat SET suspendu = 0;
)sql";

// The guards run before the change: a sealing (rang and empreinte set once
// on a row not yet sealed, nothing else touched) is the only update allowed.
const std::array<TriggerSchema, 2> gardes_journal{{
    {"journal_inalterable_modif", R"sql(CREATE TRIGGER journal_inalterable_modif BEFORE UPDATE ON journal
WHEN coalesce((SELECT suspendu FROM journal_etat WHERE id = 1), 0) = 0
  AND NOT (OLD.empreinte IS NULL
    AND NEW.id IS OLD.id AND NEW.le_ms IS OLD.le_ms AND NEW.appareil IS OLD.appareil
    AND NEW.auteur IS OLD.auteur AND NEW.auteur_nom IS OLD.auteur_nom AND NEW.sujet IS OLD.sujet
    AND NEW.sujet_uid IS OLD.sujet_uid AND NEW.action IS OLD.action
    AND NEW.avant IS OLD.avant AND NEW.apres IS OLD.apres)
BEGIN
  SELECT RAISE(ABORT, 'Le journal du foyer ne se modifie pas.');
END)sql"},
    {"journal_inalterable_retrait", R"sql(CREATE TRIGGER journal_inalterable_retrait BEFORE DELETE ON journal
WHEN coalesce((SELECT suspendu FROM journal_etat WHERE id = 1), 0) = 0
BEGIN
  SELECT RAISE(ABORT, 'Le journal du foyer ne s''efface pas.');
END)sql"},
}};

const std::string_view lot_objets = R"sql(
CREATE TABLE IF NOT EXISTS objets (
  id INTEGER PRIMARY KEY,
  habitation_id INTEGER NOT NULL REFERENCES habitations(id) ON DELETE CASCADE,
  piece_uid TEXT NOT NULL DEFAULT '',
  genre TEXT NOT NULL,
  nom TEXT NOT NULL DEFAULT '',
  quantite REAL NOT NULL DEFAULT 1,
  x REAL,
  y REAL,
  etiquettes TEXT NOT NULL DEFAULT '[]',
  notes TEXT NOT NULL DEFAULT '',
  marque TEXT NOT NULL DEFAULT '',
  modele TEXT NOT NULL DEFAULT '',
  numero_serie TEXT NOT NULL DEFAULT '',
  acquis_le TEXT,
  mis_en_service_le TEXT,
  peremption TEXT,
  retire_le TEXT,
  motif_retrait TEXT NOT NULL DEFAULT '',
  origine TEXT,
  rangement TEXT NOT NULL DEFAULT '',
  range_dans TEXT NOT NULL DEFAULT '',
  format TEXT NOT NULL DEFAULT '',
  poids_g REAL,
  kcal REAL,
  entretien_mois INTEGER,
  entretien_le TEXT,
  montant REAL,
  remplissage REAL,
  etat_achat TEXT NOT NULL DEFAULT '',
  garantie_mois INTEGER,
  prix REAL,
  vendeur TEXT NOT NULL DEFAULT '',
  notice TEXT NOT NULL DEFAULT '',
  puissance_w REAL,
  longueur_m REAL,
  section_mm2 REAL,
  volume_l REAL
);
CREATE INDEX IF NOT EXISTS objets_lieu ON objets(habitation_id, piece_uid);
CREATE TABLE IF NOT EXISTS objets_photos (
  objet_id INTEGER PRIMARY KEY REFERENCES objets(id) ON DELETE CASCADE,
  photo BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS objets_reglages (
  genre TEXT NOT NULL,
  format TEXT NOT NULL DEFAULT '',
  poids_g REAL,
  kcal REAL,
  volume_l REAL,
  notes TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (genre, format)
);
CREATE TABLE IF NOT EXISTS objets_objectifs (
  habitation_id INTEGER NOT NULL REFERENCES habitations(id) ON DELETE CASCADE,
  genre TEXT NOT NULL,
  format TEXT NOT NULL DEFAULT '',
  quantite REAL NOT NULL,
  PRIMARY KEY (habitation_id, genre, format)
);
CREATE TABLE IF NOT EXISTS objets_consommations (
  id INTEGER PRIMARY KEY,
  habitation_id INTEGER NOT NULL REFERENCES habitations(id) ON DELETE CASCADE,
  genre TEXT NOT NULL,
  format TEXT NOT NULL DEFAULT '',
  le TEXT NOT NULL DEFAULT (date('now')),
  quantite REAL NOT NULL
);
)sql";

const std::string_view lot_stock_armes = R"sql(
CREATE TABLE IF NOT EXISTS stock_armes (
  article_id INTEGER PRIMARY KEY REFERENCES stock_articles(id) ON DELETE CASCADE,
  classement TEXT NOT NULL DEFAULT '',
  type_arme TEXT NOT NULL DEFAULT '',
  conservation TEXT NOT NULL DEFAULT '',
  dechargee INTEGER,
  neutralisee INTEGER NOT NULL DEFAULT 0
);
)sql";

const std::string_view lot_objets_acces = R"sql(
CREATE TABLE IF NOT EXISTS objets_acces (
  objet_id INTEGER PRIMARY KEY REFERENCES objets(id) ON DELETE CASCADE,
  cles TEXT NOT NULL DEFAULT '',
  code TEXT NOT NULL DEFAULT '',
  pose TEXT NOT NULL DEFAULT '',
  contenu TEXT NOT NULL DEFAULT ''
);
)sql";

const std::string_view lot_entretiens = R"sql(
CREATE TABLE IF NOT EXISTS entretiens_faits (
  id INTEGER PRIMARY KEY,
  habitation_id INTEGER NOT NULL REFERENCES habitations(id) ON DELETE CASCADE,
  objet_id INTEGER REFERENCES objets(id) ON DELETE CASCADE,
  geste TEXT NOT NULL,
  le TEXT NOT NULL,
  note TEXT NOT NULL DEFAULT '',
  attestation BLOB
);
CREATE INDEX IF NOT EXISTS entretiens_faits_objet ON entretiens_faits(objet_id, geste);
CREATE INDEX IF NOT EXISTS entretiens_faits_lieu ON entretiens_faits(habitation_id);
)sql";

const std::string_view lot_voitures = R"sql(
CREATE TABLE IF NOT EXISTS voitures (
  objet_id INTEGER PRIMARY KEY REFERENCES objets(id) ON DELETE CASCADE,
  vidange_km INTEGER
);
CREATE TABLE IF NOT EXISTS voitures_releves (
  id INTEGER PRIMARY KEY,
  objet_id INTEGER NOT NULL REFERENCES objets(id) ON DELETE CASCADE,
  entretien_id INTEGER REFERENCES entretiens_faits(id) ON DELETE CASCADE,
  le TEXT NOT NULL,
  km INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS voitures_releves_objet ON voitures_releves(objet_id, le);
)sql";

const std::string_view lot_cave = R"sql(
CREATE TABLE IF NOT EXISTS cave_vins (
  id INTEGER PRIMARY KEY,
  domaine TEXT NOT NULL DEFAULT '',
  cuvee TEXT NOT NULL DEFAULT '',
  appellation TEXT NOT NULL DEFAULT '',
  region TEXT NOT NULL DEFAULT '',
  couleur TEXT NOT NULL DEFAULT 'rouge',
  millesime INTEGER,
  contenance_cl INTEGER NOT NULL DEFAULT 75,
  notes TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS cave_lots (
  id INTEGER PRIMARY KEY,
  vin_id INTEGER NOT NULL REFERENCES cave_vins(id) ON DELETE CASCADE,
  habitation_id INTEGER NOT NULL REFERENCES habitations(id) ON DELETE CASCADE,
  piece_uid TEXT NOT NULL DEFAULT '',
  emplacement TEXT NOT NULL DEFAULT '',
  entrees INTEGER NOT NULL,
  entre_le TEXT NOT NULL,
  provenance TEXT NOT NULL DEFAULT '',
  prix REAL,
  boire_de INTEGER,
  boire_a INTEGER,
  apogee INTEGER,
  notes TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS cave_lots_vin ON cave_lots(vin_id);
CREATE INDEX IF NOT EXISTS cave_lots_lieu ON cave_lots(habitation_id);
CREATE TABLE IF NOT EXISTS cave_sorties (
  id INTEGER PRIMARY KEY,
  lot_id INTEGER NOT NULL REFERENCES cave_lots(id) ON DELETE CASCADE,
  le TEXT NOT NULL,
  bouteilles INTEGER NOT NULL CHECK (bouteilles > 0),
  motif TEXT NOT NULL,
  note TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS cave_sorties_lot ON cave_sorties(lot_id);
)sql";

const std::string_view lot_migrations_locales = R"sql(
CREATE TABLE IF NOT EXISTS migrations_locales (cle TEXT PRIMARY KEY);
)sql";

// The device id is drawn once per file, from 1 to 2^53 - 2.
const std::string_view lot_synchro = R"sql(
CREATE TABLE IF NOT EXISTS synchro_horloge (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  appareil INTEGER NOT NULL,
  lamport INTEGER NOT NULL
);
INSERT OR IGNORE INTO synchro_horloge (id, appareil, lamport) VALUES (1, 1 + abs(random() % 9007199254740990), 0);
CREATE TABLE IF NOT EXISTS synchro_lignes (
  uid TEXT PRIMARY KEY,
  tab TEXT NOT NULL,
  rid INTEGER,
  lamport INTEGER NOT NULL,
  appareil INTEGER NOT NULL,
  UNIQUE (tab, rid)
);
-- Device-local, never synced: references of merged rows whose target had
-- not arrived, set once it has; the received rows this device refused; and
-- those that wait for a parent row this device does not have.
CREATE TABLE IF NOT EXISTS synchro_renvois (
  uid TEXT NOT NULL,
  tab TEXT NOT NULL,
  colonne TEXT NOT NULL,
  table_cible TEXT NOT NULL,
  cible TEXT NOT NULL,
  PRIMARY KEY (uid, colonne)
);
CREATE TABLE IF NOT EXISTS synchro_rejets (
  uid TEXT PRIMARY KEY,
  tab TEXT NOT NULL,
  lamport INTEGER NOT NULL,
  appareil INTEGER NOT NULL,
  raison TEXT NOT NULL,
  le_ms INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS synchro_attentes (
  uid TEXT PRIMARY KEY,
  tab TEXT NOT NULL,
  lamport INTEGER NOT NULL,
  appareil INTEGER NOT NULL,
  le_ms INTEGER NOT NULL
);
-- Device-local too: this device's own versions that a received row
-- replaced (`version` in the sync row encoding), and, by peer, the clock at
-- the end of the last completed session with it.
CREATE TABLE IF NOT EXISTS synchro_remplacees (
  id INTEGER PRIMARY KEY,
  uid TEXT NOT NULL,
  tab TEXT NOT NULL,
  version BLOB NOT NULL,
  sujet TEXT NOT NULL,
  avant TEXT NOT NULL,
  apres TEXT,
  de INTEGER NOT NULL,
  de_nom TEXT,
  le_ms INTEGER NOT NULL,
  etat TEXT NOT NULL DEFAULT 'a_voir' CHECK (etat IN ('a_voir', 'retablie', 'ecartee'))
);
CREATE TABLE IF NOT EXISTS synchro_pairs (
  appareil INTEGER PRIMARY KEY,
  lamport INTEGER NOT NULL
);
)sql";

namespace {

using C = std::string_view;
using E = CleEtrangere;

constexpr std::array<C, 1> k_membre{"membre_id"};
constexpr std::array<C, 1> k_article{"article_id"};
constexpr std::array<C, 1> k_cle{"cle"};
constexpr std::array<C, 2> k_lieu_scenario{"habitation_id", "scenario"};
constexpr std::array<C, 3> k_tache{"cle", "habitation_id", "scenario"};
constexpr std::array<C, 1> k_origine{"origine"};
constexpr std::array<C, 1> k_objet{"objet_id"};
constexpr std::array<C, 2> k_genre_format{"genre", "format"};
constexpr std::array<C, 3> k_objectif{"habitation_id", "genre", "format"};
constexpr std::array<C, 3> k_reponse{"habitation_id", "scenario", "cle"};
constexpr std::array<C, 2> k_fiche{"document", "numero"};

constexpr std::array<E, 1> e_porte_par{{{"porte_par", "membres"}}};
constexpr std::array<E, 1> e_membre{{{"membre_id", "membres"}}};
constexpr std::array<E, 1> e_article{{{"article_id", "stock_articles"}}};
constexpr std::array<E, 1> e_lieu{{{"habitation_id", "habitations"}}};
constexpr std::array<E, 1> e_objet{{{"objet_id", "objets"}}};
constexpr std::array<E, 2> e_entretien{{{"habitation_id", "habitations"}, {"objet_id", "objets"}}};
constexpr std::array<E, 2> e_releve{{{"objet_id", "objets"}, {"entretien_id", "entretiens_faits"}}};
constexpr std::array<E, 2> e_lot{{{"vin_id", "cave_vins"}, {"habitation_id", "habitations"}}};
constexpr std::array<E, 1> e_sortie{{{"lot_id", "cave_lots"}}};
constexpr std::array<E, 2> e_role{{{"membre_id", "membres"}, {"contact_id", "plan_contacts"}}};
constexpr std::array<E, 3> e_rendez_vous{
    {{"element_carte_id", "elements_carte"}, {"habitation_id", "habitations"}, {"contact_id", "plan_contacts"}}};
constexpr std::array<E, 5> e_plan_crise{{{"habitation_id", "habitations"},
                                         {"destination_id", "plan_rendez_vous"},
                                         {"destination_secours_id", "plan_rendez_vous"},
                                         {"itineraire_id", "elements_carte"},
                                         {"itineraire_secours_id", "elements_carte"}}};
constexpr std::array<E, 1> e_papier{{{"papier_id", "papiers"}}};
constexpr std::array<E, 1> e_auteur{{{"auteur", "membres"}}};

constexpr auto A = GenreUid::aleatoire;
constexpr auto N = GenreUid::naturelle;
constexpr auto NA = GenreUid::naturelle_ou_aleatoire;

// `sacs_conserves` (the members whose go-bag the household keeps) belongs to
// the go-bag schema; it is captured once a file holds it.
const std::array<TableSynchro, 39> registre{{
    {"membres", A, {}, e_porte_par},
    {"membres_photos", N, k_membre, e_membre},
    {"membres_avatars", N, k_membre, e_membre},
    {"sac_articles", A, {}, e_membre},
    {"sacs_conserves", N, k_membre, e_membre, false},
    {"stock_articles", A, {}, {}},
    {"consommations", A, {}, e_article},
    {"stock_armes", N, k_article, e_article},
    {"elements_carte", A, {}, {}},
    {"reglages", N, k_cle, {}, false},
    {"habitations", A, {}, {}},
    {"habitation_scenarios", N, k_lieu_scenario, e_lieu},
    {"taches", NA, k_tache, e_lieu, true, true},
    {"operation", N, {}, e_lieu},
    {"objets", NA, k_origine, e_lieu, true, true},
    {"objets_photos", N, k_objet, e_objet},
    {"objets_acces", N, k_objet, e_objet},
    {"objets_reglages", N, k_genre_format, {}},
    {"objets_objectifs", N, k_objectif, e_lieu},
    {"objets_consommations", A, {}, e_lieu},
    {"entretiens_faits", A, {}, e_entretien},
    {"voitures", N, k_objet, e_objet},
    {"voitures_releves", A, {}, e_releve},
    {"cave_vins", A, {}, {}},
    {"cave_lots", A, {}, e_lot},
    {"cave_sorties", A, {}, e_sortie},
    {"plan_contacts", A, {}, {}},
    {"plan_roles", A, {}, e_role},
    {"plan_rendez_vous", A, {}, e_rendez_vous},
    {"plan_etablissements", A, {}, e_membre},
    {"plan_communication", N, {}, {}},
    {"plans_crise", N, k_lieu_scenario, e_plan_crise},
    {"plans_crise_reponses", N, k_reponse, e_lieu},
    {"carnet_de_bord", A, {}, {}},
    {"notes_fiches", N, k_fiche, {}},
    {"papiers", A, {}, e_membre},
    {"papiers_images", A, {}, e_papier},
    {"notifications_rappels", A, {}, {}},
    // Rows received for the journal are to be taken only as new rows numbered
    // with the sending device's own number: never as updates or deletions,
    // never for another device's chain.
    {"journal", A, {}, e_auteur, false},
}};

constexpr std::array<ColonnePersonnelle, 5> personnelles{{
    {"objets_acces", "code"},
    {"membres", "traitements"},
    {"membres", "allergies"},
    {"membres", "notes"},
    {"papiers", "notes"},
}};

}  // namespace

std::span<const std::string_view> tables_hors_faits() {
    static constexpr std::string_view tables[] = {"notifications_etats", "notifications_rappels",
                                                  "notifications_journal", "synchro_lignes", "synchro_horloge",
                                                  "journal", "journal_etat"};
    return tables;
}

std::span<const TableSynchro> tables_synchro() { return registre; }

const TableSynchro* table_synchro(std::string_view nom) {
    for (const auto& t : registre)
        if (t.nom == nom) return &t;
    return nullptr;
}

std::span<const ColonnePersonnelle> colonnes_personnelles() { return personnelles; }

}  // namespace tarvik::foyer::schema
