// The one way the pages reach the native core: typed wrappers over the
// bridge that the shell places in our pages (window.tarvik). Every command a
// page calls is declared in `Commandes` with its arguments and its answer.
// A refused command rejects with an ErreurCommande whose message is the
// core's own sentence, already in the device language.
import { t } from "./i18n.svelte";
import { occupation } from "./occupation.svelte";

export interface EtatVerrou {
  actif: boolean;
  contrainte: boolean;
  attente_s: number;
  // A damaged lock record: choose a new code, or nothing can check a code.
  probleme: "verrou_endommage" | "verrou_sans_garant" | null;
}

export interface SauvegardeRestauree {
  cree_le: string;
  documents: number | null;
  fichiers: number;
}

export interface EtatSauvegarde {
  disponible: boolean;
  derniere: string | null;
  documents: number;
  octets_documents: number;
}

export interface SauvegardeCreee {
  chemin: string;
  octets: number;
  cree_le: string;
}

// A file or link the system opened the application with.
export interface Ouverture {
  id: string;
  genre: "lien" | "sauvegarde" | "gpx";
  nom: string;
  lien?: string;
}

export type IssueDeverrouillage =
  | { issue: "ouvert" }
  | { issue: "refuse"; attente_s: number }
  | { issue: "efface" };

export interface EtatChiffrement {
  actif: boolean;
  protection: string | null;
  foyer_chiffre: boolean;
  documents_chiffres: boolean;
  radio_chiffree: boolean;
  recus_chiffres: boolean;
  parametres_chiffres: boolean;
  migration: { en_cours: boolean; etape: string | null };
  [cle: string]: unknown;
}

export type Categorie = "adulte" | "enfant" | "bebe" | "animal";

export interface Membre {
  id: number | null;
  prenom: string;
  categorie: Categorie;
  annee_naissance: number | null;
  poids_kg: number | null;
  traitements: string;
  allergies: string;
  notes: string;
  sac_verifie_le?: string | null;
  femme?: boolean;
  [cle: string]: unknown;
}

export interface Piece {
  niveau: number;
  usage: string;
  nom: string;
  dependance?: boolean;
  uid?: string;
  [cle: string]: unknown;
}

export interface Habitation {
  id: number | null;
  nom: string;
  role: "principal" | "secondaire" | "repli";
  adresse: string;
  code_postal: string;
  commune: string;
  lat?: number | null;
  lon?: number | null;
  logement: "maison" | "appartement";
  etage: number;
  espace_refuge: boolean;
  chauffage_combustion: boolean;
  groupe_electrogene: boolean;
  expositions: string[];
  notes: string;
  pieces: Piece[];
  // Set by the core when the stored plan cannot be read: the place can only be deleted.
  probleme?: string;
  // The fingerprint of the place's objects when it was listed; sent back as is,
  // it lets the core refuse a save from a form older than the objects.
  version_plan?: string;
  [cle: string]: unknown;
}

export interface ArticleDuSac {
  id: number;
  membre_id: number;
  nom: string;
  quantite: number;
  poids_g: number | null;
  poids_previsionnel_g: number | null;
  present: boolean;
  litres: number | null;
  leger: boolean;
  confie: boolean;
  [cle: string]: unknown;
}

export interface ArticleSac {
  id?: number | null;
  membre_id: number;
  nom: string;
  quantite: number;
  poids_g?: number | null;
  present: boolean;
  leger?: boolean;
  confie?: boolean;
}

export interface SacMembre {
  membre: Membre;
  tranche: string;
  articles?: ArticleDuSac[];
  poids_total_g: number;
  part_du_poids: number | null;
  verification_due: boolean;
  litres_eau: number;
  energies_dues: number;
  porteur: { id: number; prenom: string } | null;
  porteur_choisi: boolean;
  poids_confie_g: number;
  volume_l: number | null;
  leger: boolean;
  [cle: string]: unknown;
}

// One entry of a bag's recommended list (`liste_conseillee_sac`).
export interface ArticleConseille {
  nom: string;
  quantite: number;
  litres: number | null;
  poids_g: number | null;
  confie: boolean;
  nature: { eau: boolean; [cle: string]: unknown };
  dans_le_sac: boolean;
}

export interface NumeroUrgence {
  id: string;
  numero: string;
  service: string;
  court: string;
  detail: string | null;
}

// The household's territory record, as `lire_territoire` answers it and the
// event `territoire` carries it.
export interface TerritoireFoyer {
  id: "fr" | "us" | "uk";
  etat: string | null;
  comte: string | null;
  unites: "metrique" | "imperial" | "britannique";
  numeros_urgence: NumeroUrgence[];
  region_radio: "US" | "EU_868";
}

// The built-in subdivisions of the territory choice.
export interface Departement { code: string; nom: string }
export interface EtatAmericain { code: string; nom: string; nom_francais: string; fips: string }
export interface NationBritannique { code: string; nom: string; nom_francais: string }

// An entry made under the former territory, in the territory change report.
export interface ElementAncienTerritoire {
  genre: "consigne" | "plan-crise" | "operation";
  habitation_id: number | null;
  habitation: string | null;
  scenario: string;
  titre: string;
  tache_id: number | null;
  texte: string | null;
  retire: boolean;
}
export interface ChangementTerritoire { ancien: string; nouveau: string; elements: ElementAncienTerritoire[] }

export interface ConseilUk { code: string; nom: string; nom_cy: string; nation: string }
export interface CodePostalUk { code: string; lon: number; lat: number; conseil: ConseilUk | null }

export type Json = null | boolean | number | string | Json[] | { [cle: string]: Json };
export type Reglages = { [cle: string]: Json };

// One household object as `objets` lists it (46 keys; those the pages read).
export interface Objet {
  id: number | null;
  habitation_id: number;
  piece_uid: string;
  contenant_id: number | null;
  genre: string;
  nom: string;
  quantite: number;
  x: number | null;
  y: number | null;
  etiquettes: string[];
  notes: string;
  marque: string;
  modele: string;
  numero_serie: string;
  acquis_le: string | null;
  mis_en_service_le: string | null;
  peremption: string | null;
  retire_le?: string | null;
  motif_retrait?: string;
  photo?: boolean;
  format: string;
  entretien_mois: number | null;
  entretien_le: string | null;
  etat_achat: "" | "neuf" | "occasion";
  garantie_mois: number | null;
  prix: number | null;
  vendeur: string;
  notice: string;
  garantie_jusquau?: string | null;
  prochain_entretien?: string | null;
  peremption_estimee?: string | null;
  a_remplacer_le?: string | null;
  [cle: string]: unknown;
}

export interface FormatCatalogue {
  cle: string;
  poids_g: number;
  kcal: number | null;
  volume_l: number | null;
  conservation_mois: number | null;
}

export interface GenreCatalogue {
  genre: string;
  famille: string;
  pieces: string[];
  perissable: boolean;
  entretien: { geste: string; mois: number; fiche: number | null }[];
  formats: FormatCatalogue[];
  vrac: boolean;
  materiel: boolean;
  achete: boolean;
  [cle: string]: unknown;
}

export interface ArticleStock {
  id: number | null;
  categorie: string;
  nom: string;
  quantite: number;
  unite: string;
  emplacement: string;
  peremption: string | null;
  litres_par_unite: number | null;
  kcal_par_unite: number | null;
  peremption_estimee?: string | null;
}

// A stock article read from a typed or dictated sentence: any field may be missing.
export interface ArticleDicte {
  categorie: string | null;
  nom: string | null;
  quantite: number | null;
  unite: string | null;
  litres_par_unite: number | null;
  emplacement: string | null;
  peremption: string | null;
}

// The same article once the language model filled its empty fields, with
// the fields it filled and those whose value it refused.
export interface ArticleComplete {
  article: ArticleDicte;
  completes: string[];
  ecartes: string[];
}

// A counted-down line of a place's reserve.
export interface LienInventaire {
  habitation_id: number;
  genre: string;
  format: string;
}

export interface ConsommationReconnue {
  article_id: number | null;
  inventaire: LienInventaire | null;
  nom: string;
  designation: string;
  categorie: string;
  quantite: number;
  unite: string;
  disponible: number;
  peremption: string | null;
  extrait: string;
}

export interface ConsommationsDictees {
  reconnues: ConsommationReconnue[];
  incomprises: string[];
}

// One step of a document import ("demarrage", then "vecteurs" with the passages done).
export interface ProgressionImport {
  etape: string;
  fait: number;
  total: number;
}

export interface PeremptionObjet {
  objet_id: number;
  habitation_id: number;
  lieu: string;
  piece_uid: string;
  piece_nom: string;
  piece_usage: string;
  genre: string;
  nom: string;
  quantite: number;
  peremption: string;
  estimee: boolean;
  jours_restants: number;
}

// The household's water and food autonomy; a day count is null when no
// one needs any (no person recorded).
export interface ResumeAutonomie {
  personnes: number;
  litres_eau: number;
  jours_eau: number | null;
  hypothese_eau: string;
  litres_eau_par_jour: number;
  kcal: number;
  jours_nourriture: number | null;
  kcal_par_jour: number;
  articles_sans_kcal: number;
}

// A stock or go-bag line due within the asked days (a go-bag's battery
// due date too, with `energie`).
export interface EcheanceFoyer {
  origine: string;
  nom: string;
  peremption: string;
  jours_restants: number;
  lieu: "stock" | "sac";
  porteur: string | null;
  article: string;
  energie: "piles" | "batterie" | null;
  sac_leger: boolean;
  estimee: boolean;
}

// The home page's summary; the page reads the figures it shows.
export interface EtatGeneral {
  habitations: number;
  adresse_principale: boolean;
  risques_proposes: number;
  taches_faites: number;
  taches_total: number;
  perimes: number;
  peremptions_30_jours: number;
  membres: number;
  autonomie: ResumeAutonomie;
  operation: { scenario: string; titre: string; habitation_id: number | null; habitation: string | null; debut: string } | null;
  prioritaires: number;
  scenarios_choisis: number;
  sacs_commences: number;
  sacs_complets: number;
  sacs_a_verifier: number;
  categories_stock: string[];
  [cle: string]: unknown;
}

export interface ReglageObjet {
  genre: string;
  format: string;
  poids_g: number | null;
  kcal: number | null;
  volume_l: number | null;
  notes: string;
}

export interface ObjectifObjet {
  habitation_id: number;
  genre: string;
  format: string;
  quantite: number;
}

export interface ObjectifManquant {
  habitation_id: number;
  genre: string;
  format: string;
  objectif: number;
  possede: number;
}

export interface AccesObjet {
  objet_id: number;
  cles: string;
  code: string;
  pose: string;
  contenu: string;
}

export interface Vin {
  id: number | null;
  domaine: string;
  cuvee: string;
  appellation: string;
  region: string;
  couleur: string;
  millesime: number | null;
  contenance_cl: number;
  notes: string;
}

export interface LotCave {
  id: number | null;
  vin_id: number | null;
  habitation_id: number;
  piece_uid: string;
  emplacement: string;
  entrees: number;
  entre_le: string | null;
  provenance: string;
  prix: number | null;
  boire_de: number | null;
  boire_a: number | null;
  apogee: number | null;
  notes: string;
  restantes: number;
  statut: string;
}

export interface Cave {
  vins: (Vin & { [cle: string]: unknown })[];
  lots: LotCave[];
  indicateurs: {
    bouteilles: number;
    references: number;
    a_boire: number;
    apogee: number;
    a_finir: number;
    trop_jeunes: number;
    passees: number;
    sans_periode: number;
    valeur: number;
  };
  [cle: string]: unknown;
}

export interface EcheanceEntretien {
  habitation_id: number;
  objet_id: number | null;
  genre: string;
  nom: string;
  piece_uid: string;
  geste: string;
  mois: number | null;
  fiche: number | null;
  choisi: boolean;
  dernier_le: string | null;
  prochain_le: string | null;
  jours: number | null;
  estimee: boolean;
  priorite: number | null;
  km_restants: number | null;
}

export interface ReleveKm {
  id: number;
  objet_id: number;
  le: string;
  km: number;
  geste: string | null;
}

export interface SuiviVoiture {
  objet_id: number;
  releves: ReleveKm[];
  km: number | null;
  km_le: string | null;
  km_par_an: number | null;
  vidange_km: number;
  vidange_km_choisi: boolean;
  derniere_vidange_km: number | null;
  prochaine_vidange_km: number | null;
  echeances: EcheanceEntretien[];
  [cle: string]: unknown;
}

// One finding of a review, with the action the page offers for it.
export interface Recommandation {
  cle: string;
  theme: string;
  niveau: string | number;
  texte: string;
  source: SourceGuide | null;
  action: { [cle: string]: Json } | null;
  [cle: string]: unknown;
}

// What the weapons-storage review reads of a weapon or ammunition article.
export interface DetailsArme {
  article_id: number;
  classement: string;
  type_arme: string;
  conservation: string;
  dechargee: boolean | null;
  neutralisee: boolean;
}

export interface Bilan {
  recommandations?: Recommandation[];
  [cle: string]: unknown;
}

// The dwelling analysis: the preparation review of one place.
export interface SiteProche { nom: string; distance_km: number | null; rayon_km: number | null; dans_le_rayon: boolean; iode: boolean }
export interface Scenario { id: string; titre: string; resume: string }
export interface BilanScenario {
  scenario: Scenario;
  actif: boolean;
  propose: boolean;
  raisons: string[];
  motifs: { cle: string; valeurs?: Json }[];
  faites: number;
  total: number;
}
export interface ProchaineEcheance { prochain: string; jours_restants: number }
export interface BilanPreparation {
  habitation: Habitation;
  centrale: SiteProche | null;
  seveso: SiteProche | null;
  donnees_risques: boolean;
  inondation_carte: { genre: string; nom: string; tri: number; territoire: string }[] | null;
  scenarios: BilanScenario[];
  recommandations: Recommandation[];
  ramonage: ProchaineEcheance | null;
  entretien_chaudiere: ProchaineEcheance | null;
}

export type SourceGuide = { document: string; libelle: string; page: string | number | null; article: string | null };

// One checklist task, and the checklist of one retained scenario.
export interface Tache {
  id: number;
  habitation_id: number;
  scenario: string;
  cle: string | null;
  texte: string;
  source: SourceGuide | null;
  fait_le: string | null;
}
export interface BlocCheckList { scenario: Scenario; taches: Tache[]; faites: number }

// One instruction of the territory's catalogue (phases during and after).
export interface Consigne { scenario: string; cle: string; texte: string; phase: "avant" | "pendant" | "apres"; condition: string; source: SourceGuide | null }
export interface Consignes { consignes: Consigne[]; ecartees: Consigne[] }

export type Depart = "rester" | "partir-vite" | "partir-trois-jours";
// The reaction sheet of a place and scenario for the household's decision.
export interface FicheReaction {
  scenario: string;
  depart: Depart;
  priorites: { cle: string; titre: string; detail: string }[];
  objets_au_lieu: number;
  objets: { genre: string; nom: string; quantite: number; emplacements: string[]; perime: boolean }[];
  manquants: string[];
  contre_conduite: boolean;
  source: string;
}
export interface CataloguePreparation { scenarios: Scenario[]; expositions: { id: string; libelle: string }[] }

// Crisis plans: one place and one scenario, with its checks.
export interface TexteSource { texte: string; source: SourceGuide | null }
export interface ConstatPlan { etat: "sur" | "menace" | "info" | "inconnu"; texte: string; source: SourceGuide | null; cle?: string; valeurs?: Json }
export interface PlanCrise {
  habitation_id: number;
  scenario: string;
  abri: string;
  destination_id: number | null;
  destination_secours_id: number | null;
  itineraire_id: number | null;
  itineraire_secours_id: number | null;
  deplacement: string;
  notes: string;
}
export interface PointPlan {
  id: number;
  nom: string;
  niveau: string;
  libelle_niveau: string;
  position: [number, number] | null;
  distance_km: number | null;
  denivele_m: number | null;
  accueil: string | null;
  trajet_fait_le: string | null;
  constats: ConstatPlan[];
  menace: boolean;
}
export interface ItinerairePlan { id: number; nom: string; resume: string; longueur_km: number; arrivee: [number, number] | null; constats: ConstatPlan[]; menace: boolean }
export interface QuestionPlan { scenario: string; cle: string; theme: string; texte: string; source: SourceGuide | null; reponse: string | null }
export interface BilanPlanCrise {
  scenario: Scenario;
  guide: { scenario: string; conduite: TexteSource; abri: TexteSource | null; lieux: TexteSource | null; parcours: TexteSource | null; sans_voiture: TexteSource | null };
  plan: PlanCrise;
  questions: QuestionPlan[];
  points: PointPlan[];
  itineraires: ItinerairePlan[];
  alertes: ConstatPlan[];
  faits: number;
  total: number;
}

// The family plan.
export interface ContactPlan {
  id: number | null;
  nom: string;
  lien: string;
  telephone: string;
  autre_telephone: string;
  indicatif_radio: string;
  adresse: string;
  role: string;
  hors_zone: boolean;
  ordre_appel: number | null;
  notes: string;
}
export interface RolePlan { id: number | null; tache: string; precision: string; membre_id: number | null; contact_id: number | null }
export interface RendezVousPlan {
  id: number | null;
  niveau: string;
  nom: string;
  adresse: string;
  element_carte_id: number | null;
  habitation_id: number | null;
  trajet_fait_le: string | null;
  notes: string;
  contact_id: number | null;
}
export interface EtablissementPlan { id: number | null; nom: string; membre_id: number | null; adresse: string; telephone: string; notes: string }
export interface CommunicationPlan { consignes: string; creneaux_radio: string; frequences: string }
export interface PlanFamilial {
  contacts: ContactPlan[];
  roles: (RolePlan & { libelle: string; detail: string; source: SourceGuide | null; responsable: string })[];
  rendez_vous: (RendezVousPlan & {
    libelle_niveau: string;
    element: { nom: string; genre: string; position: [number, number] | null } | null;
    habitation: string | null;
    accueil: string | null;
  })[];
  etablissements: (EtablissementPlan & { enfant: string | null })[];
  communication: CommunicationPlan;
}
export interface CataloguePlanFamilial {
  taches: { id: string; libelle: string; detail: string; source: SourceGuide | null }[];
  niveaux: { id: string; libelle: string }[];
  rappels: { texte: string; source: SourceGuide | null }[];
}
export interface ElementCarte {
  id: number | null;
  genre: "point" | "zone" | "trace";
  nom: string;
  notes: string;
  couleur: string;
  // A GeoJSON geometry, as text.
  geometrie: string;
  categorie: string;
  trajet: string | null;
  objet_radio: string | null;
  lieu: string | null;
  infos: string | null;
}

// The radio map: what the household's group shares over the air.
export interface ContributionObjetRadio {
  id: string;
  cible: string;
  genre: string;
  etat: string | null;
  gravite: string | null;
  texte: string;
  // The node it came from; 0 for this device.
  de: number;
  le_ms: number;
  en_attente: boolean;
}
export interface InfosObjetRadio {
  etat: string;
  gravite: string;
  fiabilite: string;
  acces: string;
  quantite: string;
  horaires: string;
  contact: string;
  attributs: string[];
}
export interface ObjetCarteRadio {
  id: string;
  forme: "point" | "zone" | "trajet";
  categorie: string;
  nom: string;
  note: string;
  // [latitude, longitude] pairs.
  coordonnees: [number, number][];
  de: number;
  le_ms: number;
  en_attente: boolean;
  profils: string[];
  signale_le_ms: number | null;
  confirme: boolean;
  infos: InfosObjetRadio | null;
  contributions: ContributionObjetRadio[];
  derniere_activite_ms: number;
}
export interface FoyerRadio {
  id: string;
  nom: string;
  position: [number, number] | null;
  membres: { prenom: string; categorie: string; annee_naissance: number | null }[];
  ressources: { code: string; valeur: number }[];
  le_ms: number;
  de: number;
  en_attente: boolean;
}
export interface AbonnementSpot {
  cle_spot: string;
  nom: string;
  categorie: string;
  abonne_le_ms: number;
  vu_le_ms: number;
}
export interface ContributionSpot {
  id: number;
  cle_spot: string;
  auteur: string;
  genre: string;
  etat: string | null;
  gravite: string | null;
  texte: string;
  le_ms: number;
}

// The map's position: the one the core chose, and each source's last fix.
export interface PositionRelevee {
  latitude: number;
  longitude: number;
  altitude_m: number | null;
  le_ms: number;
  source: "gps" | "appareil" | "module" | "manuelle" | "lieu";
  satellites: number | null;
  precision_m: number | null;
  vitesse_ms: number | null;
  cap_deg: number | null;
}
export interface EtatLocalisation {
  position: PositionRelevee | null;
  gps_port: string;
  gps_actif: boolean;
  gps_point: PositionRelevee | null;
  gps_erreur: string | null;
  appareil_point: PositionRelevee | null;
  module_point: PositionRelevee | null;
}
export interface AdresseTrouvee {
  ligne: string;
  code_postal: string;
  commune: string;
  insee: string;
  departement: string;
  lat: number;
  lon: number;
  distance_m: number | null;
}
export interface LieuTrouve { nom: string; genre: string; lon: number; lat: number }
export interface DescriptionPosition {
  adresse: AdresseTrouvee | null;
  lieu: LieuTrouve | null;
  code_postal_uk: { code_postal?: string; distance_m: number; [cle: string]: unknown } | null;
  conseil_uk: { nom?: string; [cle: string]: unknown } | null;
}
export interface EtapeItineraire {
  instruction: string;
  longueur_km: number;
  duree_s: number;
  type_manoeuvre: number;
  debut_indice: number;
  fin_indice: number;
  voie: string | null;
  sortie_rond_point: number | null;
  ferry: boolean;
  hors_piste: boolean;
}
export interface Itineraire {
  longueur_km: number;
  duree_s: number;
  coordonnees: [number, number][];
  etapes: EtapeItineraire[];
  troncons: { profil: string; longueur_km: number; duree_s: number; debut: number }[];
  ferry: boolean;
  denivele_positif_m: number | null;
  denivele_negatif_m: number | null;
  profil_altitude: [number, number][];
  duree_relief_s: number | null;
}
export type ProfilTrajet = "pied" | "velo" | "voiture" | "hors-piste";
export interface CourbeNiveau { altitude_m: number; maitresse: boolean; coordonnees: [number, number][] }
// A grid over the map from its north-west corner, row by row from the north.
export interface GrilleCarte { nord_ouest: [number, number]; pas_lon: number; pas_lat: number; largeur: number; hauteur: number }
// 1 seen, 0 hidden, -128 no elevation.
export interface VueDepuisPoint extends GrilleCarte { vues: number[]; altitude_observateur_m: number; part_vue: number }
export interface HypothesesRadio { prereglage: string; frequence_mhz: number; puissance_dbm: number; sensibilite_dbm: number; hauteur_antenne_m: number }
// The best margin in dB at each cell, -128 where no station reaches a known elevation.
export interface CouvertureRadio extends GrilleCarte { marges: number[]; hypotheses: HypothesesRadio; postes_ignores: number[] }
export interface LiaisonRadio {
  de: number;
  vers: number;
  distance_km: number;
  marge_db: number;
  obstacle: { position: [number, number]; altitude_m: number; distance_km: number } | null;
}

// The first-aid guide (France only).
export interface OutilSecours {
  genre: "rcp" | "minuterie" | "heure";
  libelle?: string;
  minimum_s?: number;
  conseille_s?: number;
  frequence_min?: number;
  frequence_max?: number;
  compressions_adulte?: number;
  compressions_enfant?: number;
  insufflations?: number;
  duree_insufflations_s?: number;
  relais_s?: number;
  source: SourceGuide | null;
}
export interface FicheSecours {
  id: string;
  titre: string;
  signes: string;
  gravite: "vitale" | "grave" | "courante";
  etapes: { texte: string; precisions: string[]; source: SourceGuide | null; suites: { si: string; fiche: string }[] }[];
  outil: OutilSecours | null;
}
export interface GuideSecours { territoire: string; fiches: FicheSecours[]; conseils: { texte: string; source: SourceGuide | null }[] }

// Calculators: each answer carries the assumptions it used, with their sources.
export interface Hypothese {
  cle: string;
  libelle: string;
  valeur: number | null;
  unite: string;
  nature: string;
  reference: string;
  source: SourceGuide | null;
  citation: string | null;
  remarque: string | null;
}
export interface AutonomieRessource {
  par_jour: number | null;
  besoin: number | null;
  en_stock: number | null;
  utile: number | null;
  perdu: number | null;
  deja_perime: number | null;
  manque: number | null;
  jours_couverts: number | null;
  autonomie_jours: number | null;
}
export interface AutonomieFoyer {
  jours: number | null;
  aujourd_hui: string;
  echeance: string;
  membres: { prenom: string; categorie: string; age: number | null; litres_par_jour: number | null; kcal_par_jour: number | null; hypothese_eau: string | null; hypothese_kcal: string | null; remarque: string | null }[];
  eau: AutonomieRessource;
  nourriture: AutonomieRessource;
  articles_sans_kcal: number;
  hypotheses: Hypothese[];
}
export interface ListeCourses {
  besoins: AutonomieFoyer;
  a_renouveler: { categorie: string; nom: string; quantite: number | null; unite: string; emplacement: string; peremption: string | null; deja_perime: boolean }[];
  // null where the territory has no reference list; message_manquants then says so.
  manquants: { categorie: string; nom: string; source: SourceGuide | null; a_renouveler: boolean; pour: string | null }[] | null;
  traitements_sans_reserve: { prenom: string; traitement: string }[];
  source_traitements: SourceGuide | null;
  message_manquants: string | null;
}
export interface RotationMedicaments {
  aujourd_hui: string;
  traitements: { prenom: string; traitement: string; articles: number[] }[];
  medicaments: {
    article: ArticleStock;
    jours_restants: number | null;
    perime: boolean;
    bientot_perime: boolean;
    consomme: number | null;
    par_jour: number | null;
    epuisement: string | null;
    reste_a_peremption: number | null;
    rang: number;
    en_premier: boolean;
    pour: string[];
  }[];
  source_reserve: SourceGuide | null;
  hypotheses: Hypothese[];
}

// Notifications: the board's items (title and detail are the interface's,
// from `code` and `valeurs`), the user's reminders and the log. Date-times
// are UTC texts "YYYY-MM-DD HH:MM:SS".
export type ModeNotification = "preparation" | "operations";
export type PrioriteNotification = "critique" | "attention" | "info";
export type Recurrence = "aucune" | "horaire" | "quotidienne" | "hebdomadaire" | "mensuelle" | "semestrielle";
export interface AlerteNotification {
  cle: string;
  empreinte: string;
  mode: ModeNotification;
  priorite: PrioriteNotification;
  categorie: string;
  code: string;
  valeurs: Json;
  page: string | null;
  onglet: string | null;
  rappel_id: number | null;
  echeance: string | null;
  acquittee: boolean;
  reportee_jusquau: string | null;
}
export interface RappelNotification {
  id: number | null;
  mode: ModeNotification;
  priorite: PrioriteNotification;
  titre: string;
  detail: string;
  echeance: string;
  recurrence: Recurrence;
  intervalle: number;
  page: string | null;
  onglet: string | null;
  actif: boolean;
  cree_le?: string;
  dernier_declenchement?: string | null;
  dans_s?: number;
}
export interface TableauNotifications {
  alertes: AlerteNotification[];
  rappels: RappelNotification[];
  operation_active: boolean;
  operation_titre: string | null;
  reglages: Reglages;
  permission: "accordee" | "indisponible";
  dans_heures_calmes: boolean;
}
export interface AcquittementNotification {
  cle: string;
  empreinte: string;
  mode: ModeNotification;
  priorite: PrioriteNotification;
  categorie: string;
  titre: string;
  detail: string;
}
export interface EntreeJournalNotification {
  id: number;
  le: string;
  mode: ModeNotification;
  priorite: PrioriteNotification;
  categorie: string;
  cle: string;
  titre: string;
  detail: string;
  statut: "emise" | "acquittee" | "reportee";
}

// The other calculators: what a place holds out on, the solar sizing and
// the catalogue that draws their forms.
export interface SimulationRessources {
  besoins: AutonomieFoyer;
  eau_sacs: number;
  articles_sur_place: number;
  equipements: { cle: string; dans_stock: boolean; dans_sac: boolean }[];
  sacs_non_suivis: { membre_id: number; prenom: string }[];
}
export interface LieuSolaire {
  id: string;
  libelle: string;
  ville: string;
  section: number;
  inclinaison: number;
  base: string;
  mensuel: number[];
  mois_retenu: number[] | null;
  ensoleillement: number[] | null;
}
export interface CatalogueCalculateurs {
  a_sourcer: string;
  objectifs: { jours: number; libelle: string }[];
  regions: LieuSolaire[];
  saisons: { id: string; libelle: string }[];
  batteries: { id: string; libelle: string; profondeur_decharge: number }[];
  tensions_v: number[];
  hypotheses: Hypothese[];
  document_ensoleillement: string;
  region_du_foyer: string | null;
}
export interface AppareilSolaire { nom: string; puissance_w: number; heures_par_jour: number; quantite: number; alternatif: boolean }
export interface DemandeSolaire {
  appareils: AppareilSolaire[];
  region: string | null;
  saison: string | null;
  ensoleillement: number | null;
  jours_autonomie: number;
  tension_v: number;
  batterie: string;
  profondeur_decharge: number | null;
  rendement_installation: number | null;
  rendement_onduleur: number | null;
}
export interface DimensionnementSolaire {
  appareils: { nom: string; wh_par_jour: number; alternatif: boolean }[];
  energie_appareils_wh: number;
  energie_journaliere_wh: number;
  ensoleillement: number;
  puissance_crete_w: number;
  capacite_batterie_wh: number;
  capacite_batterie_ah: number;
  formules: string[];
  hypotheses: Hypothese[];
}

// The kitchen garden: France, the United States and the United Kingdom.
export interface Citation { source: SourceGuide; texte: string }
export interface ConsigneCitee { texte: string; citation: Citation }
export interface ZoneClimatique { id: string; libelle: string; reperes: string; couverte: boolean }
export interface CataloguePotager {
  zones: ZoneClimatique[];
  mois: string[];
  non_couverte: string;
  legumes: number;
  cycles: number;
  version: string;
  extrait_le: string;
  source: SourceGuide;
  hypotheses: Hypothese[];
  // Set when the base has no yields: the area cannot be estimated.
  message_surface: string | null;
}
export interface EntreeCalendrier { legume: string; famille: string | null; abri: boolean; periodes: string[]; source: SourceGuide }
export interface CalendrierPotager {
  zone: ZoneClimatique;
  mois: number;
  libelle_mois: string;
  message: string | null;
  semer: EntreeCalendrier[];
  planter: EntreeCalendrier[];
  recolter: EntreeCalendrier[];
  source: SourceGuide | null;
  hypotheses: Hypothese[];
}
export interface SurfacePotager {
  personnes: number;
  part: number;
  besoin_kg_par_an: number;
  rendement_bas: number;
  rendement_haut: number;
  surface_min_m2: number;
  surface_max_m2: number;
  legumes: { legume: string; min: number; max: number; unite: string; retenu: boolean; source: SourceGuide }[];
  formules: string[];
  hypotheses: Hypothese[];
}
export interface FichePlantesToxiques {
  titre: string;
  avertissement: string;
  urgence: ConsigneCitee[];
  consignes: ConsigneCitee[];
  confusions: { recherchee: string; toxiques: string; danger: string; differences: string; citations: Citation[] }[];
  listes: { titre: string; risque: string; consigne: string; plantes: { nom: string; scientifique: string }[]; source: SourceGuide }[];
  message: string | null;
}
export interface ZoneRusticite { zone: string; minimum_f: number; maximum_f: number; code_zip: string | null; source: SourceGuide }
export interface GroupePlantation {
  id: string;
  libelle: string;
  plantes: string;
  repere: "sans_gel" | "premier_gel" | "aucun";
  ecart: [number, number];
  ou_plus_tard: boolean;
  remarque: string | null;
}
export interface GelZone { etat: string; zone: string; section: number; stations: number; dernier_gel: string; premier_gel: string }
export interface CataloguePotagerUs {
  zones: string[];
  mois: string[];
  etat: string | null;
  zone: ZoneRusticite | null;
  groupes: GroupePlantation[];
  // null while this version has no freeze dates; message then says so.
  gels_extraits_le: string | null;
  source: SourceGuide;
  message: string | null;
}
export interface CalendrierPotagerUs {
  etat: string;
  zone: string;
  mois: number;
  libelle_mois: string;
  gel: GelZone | null;
  message: string | null;
  planter: { groupe: string; libelle: string; plantes: string; periode: string; remarque: string | null; source: SourceGuide }[];
  sans_date: GroupePlantation[];
  source: SourceGuide | null;
  hypotheses: Hypothese[];
}
export interface CataloguePotagerUk { message_calendrier: string; message_surface: string; apres_inondation: ConsigneCitee[] }

// A law answer of the United Kingdom: per theme, the sheet or the absence
// that applies to the household's nation, and the agency in charge.
export interface ArticleLoi {
  reference: string;
  numero: string;
  titre?: string;
  url: string;
  url_lecture?: string;
  version: string;
  version_source?: string;
  verifie_le: string;
  texte: string;
}
export interface SujetLoi {
  juridiction: string;
  nom: string;
  theme: string;
  pratique: string;
  fiche: {
    theme: string;
    statut: "autorise" | "permis" | "interdit" | "variable";
    resume: string;
    a_reverifier?: boolean;
    motif_reverification?: string;
    adresses?: string[];
    articles: ArticleLoi[];
  } | null;
  absence: { theme: string; motif: string; a_reverifier?: boolean; adresses?: string[] } | null;
  a_reverifier: boolean;
  a_revoir: boolean;
  agence: { nom: string; url: string } | null;
}
export interface ReponseLoisUk { nation: string | null; nation_a_choisir: boolean; avertissement: string; sujets: SujetLoi[] }

// A personal paper with its pages (`papiers`); the last three keys are the core's.
export interface PagePapier { id: number; pdf: boolean }
export interface Papier {
  id: number | null;
  membre_id: number;
  genre: "identite" | "ordonnance";
  intitule: string;
  date_document: string | null;
  expire_le: string | null;
  notes: string;
  ajoute_le?: string;
  fichiers?: PagePapier[];
  jours_restants?: number | null;
}

// The crisis logbook: an entry, the incident it was written in, the filter
// shared by the list and the text export.
export type CategorieCarnet = "evenement" | "decision" | "sante" | "ressources" | "radio" | "meteo";
export interface EvenementCarnet { scenario: string; titre: string; debut: string }
export interface EntreeCarnet {
  id: number | null;
  le: string | null;
  categorie: CategorieCarnet;
  texte: string;
  lat: number | null;
  lon: number | null;
  auteur: string;
  evenement?: EvenementCarnet | null;
}
export interface FiltreCarnet { categorie: string | null; recherche: string; evenement: string | null }

// What the writing aids answer: the drafted text, and the numbers in it
// that its source lacks (for the user to check before using it).
export interface CompteRendu { texte: string; nombres_ajoutes: string[] }
export interface TexteRedige extends CompteRendu { nombres_perdus: string[]; lignes_ignorees: number }
export interface LigneDatee { heure: string; texte: string }

// The household journal: one change, and the check of every device's chain.
export interface EntreeJournal {
  id: number;
  le_ms: number;
  appareil: number;
  local: boolean;
  auteur: number | null;
  auteur_nom: string;
  sujet: string;
  sujet_uid: string | null;
  action: "ajout" | "modification" | "retrait";
  avant: Json;
  apres: Json;
  scellee: boolean;
  // The device's name in the household record; null for one never met.
  nom_appareil: string | null;
}
export interface FiltreJournal { limite?: number; avant_le_ms?: number; avant_id?: number }
export interface ChaineJournal {
  appareil: number;
  local: boolean;
  entrees: number;
  dernier_rang: number;
  manquantes: number;
  rompue_au_rang: number | null;
  nom_appareil: string | null;
}
export interface VerificationJournal { entrees: number; non_scellees: number; chaines: ChaineJournal[]; intact: boolean }

type Aucun = Record<string, never>;

// An installed encyclopaedia archive and the state of its full-text index.
export type EtatIndexWikipedia =
  | { etat: "absent" }
  | { etat: "partiel"; fait: number; total: number }
  | { etat: "complet"; articles: number; octets: number; secondes: number };

export interface LivreWikipedia {
  fichier: string;
  titre: string;
  description: string;
  langue: string;
  date: string;
  createur: string;
  editeur: string;
  articles: number;
  octets: number;
  images: boolean;
  index: EtatIndexWikipedia;
  plein_texte_possible: boolean;
  indexation_en_cours: boolean;
}

// The indexing job's progress (event `wikipedia-indexation`).
export interface EvenementIndexation {
  fichier: string;
  fait: number;
  total: number;
  termine: boolean;
  erreur: string | null;
}

export interface TitreTrouve {
  chemin: string;
  titre: string;
  redirige_vers: string | null;
}

export interface ResultatTexteWikipedia {
  chemin: string;
  titre: string;
  extrait: string;
}

export interface ArticleWikipedia {
  chemin: string;
  titre: string;
  html: string;
  redirige_depuis: string | null;
}

// A library passage as read or found, with its source's reference.
export interface PassageLu {
  id: number;
  document_id: string;
  reference: string;
  page: number | null;
  langue: string | null;
  texte: string;
}

export interface ResumeDocument {
  id: string;
  titre: string;
  editeur: string;
  annee: number | null;
  langue: string;
  domaine: string;
  passages: number;
}

// One row of the sources' register, every field as text.
export interface SourceBibliotheque {
  id: string;
  titre: string;
  domaine: string;
  langue: string;
  editeur: string;
  edition: string;
  licence: string;
  conditions: string;
  redistribuable: string;
  url: string;
  date_verification: string;
  fichier: string;
  remarques: string;
}

// The assistant's tier: which models the device runs.
export type PalierAssistant = "complet" | "leger" | "minimal" | "extraits-seuls";

// The installation status (command `statut`); the pages read its assistant part.
export interface StatutAssistant {
  actif: boolean;
  modele: string | null;
  index_present: boolean;
  modele_recherche: boolean;
  wikipedia: boolean;
  palier: PalierAssistant;
  palier_auto: PalierAssistant;
  memoire_octets: number | null;
}
// The natural voice's reading: the passage being heard, its end, its failure.
export type EvenementVoix =
  | { type: "passage"; lecture: number; rang: number }
  | { type: "fin"; lecture: number }
  | { type: "erreur"; lecture: number; message: string };

// One heard radio transmission of the listening log; `audio` names the
// kept recording, when recordings are kept.
export interface Transmission {
  debut_ms: number;
  duree_ms: number;
  canal: string;
  texte: string;
  audio: string | null;
}
export interface NiveauEcoute {
  niveau: number | null;
  emission: boolean;
  en_attente: number;
}

export interface StatutInstallation {
  chemins: { racine: string; donnees: string };
  assistant: StatutAssistant;
  fonds_de_carte: string[];
  itineraires: boolean;
  relief: boolean;
  dictee: boolean;
}

// One progress message of a question, on its `auFil` channel. A "texte"
// message is the next piece of the preview (numbers masked): keep the first
// `debut` units of the text so far and append `ajout`; `numero` counts the
// pieces from 1.
export type MorceauApercu = { etape: "texte"; numero: number; debut: number; ajout: string };
export type MessageAssistant = { etape: "chargement" | "recherche" | "redaction" } | MorceauApercu;

export interface ConversionUnite {
  original: string;
  metrique: string;
}

// An excerpt the answer was written from, under the number [n] it cites;
// the household sheet is the one whose document is "foyer".
export interface PassageReponse {
  id: number;
  numero: number;
  reference: string;
  document_id: string;
  annee: number | null;
  langue: string;
  texte: string;
  cite: boolean;
  conversions: ConversionUnite[];
  wikipedia: { fichier: string; chemin: string; copie: string } | null;
}

// A dose on which the cited documents disagree, with each document's version.
export interface EcartDose {
  sujet: string;
  versions: { document_id: string; titre: string; annee: number | null; valeurs: string[]; passages: number[] }[];
}

export interface ReponseAssistant {
  question: string;
  texte: string;
  bloquee: boolean;
  nombres_non_sources: string[];
  doses_non_sourcees: string[];
  refus: boolean;
  passages: PassageReponse[];
  modele: string;
  duree_ms: number;
  conversions: ConversionUnite[];
  equivalents: { cite: string; nom_france: string; commercialisees: number; sans_ordonnance: number; exemples: string[]; conditions: string[]; mise_a_jour: string | null }[];
  equivalents_etats_unis: { cite: string; generique: string; marques: string[]; delivrance: string; mention: string; rxcui: string | null; date_verification: string }[];
  equivalents_royaume_uni: { cite: string; nom_royaume_uni: string; remarque: string | null }[];
  reglementation_locale: string | null;
  lois_etats_unis: unknown;
  lois_royaume_uni: unknown;
  ecarts: EcartDose[];
  palier: PalierAssistant;
}

// Data packs: the catalogue of the household's territory with each pack's
// state on this device, and the device kits.
export interface VuePack {
  id: string;
  nom: string;
  categorie: string;
  resume: string;
  contenu: string[];
  octets: number;
  gratuit: boolean;
  temoins: string[];
  complements: string[];
  inclut: string[];
  avec: string[];
  fonction: boolean;
  memoire_min_go: number | null;
  bientot: boolean;
  composant: boolean;
  retire: boolean;
  themes: string[];
  territoire?: string;
  aussi?: string[];
  installe: boolean;
  en_cours: boolean;
  telecharge: number;
  libre: number | null;
  a_mettre_a_jour: boolean;
  incomplet: boolean;
}
export interface TerminalPack {
  id: string;
  nom: string;
  resume: string;
  contenu: string[];
  liens: { libelle: string; adresse: string }[];
  territoire?: string;
}
export interface CataloguePacks { serveur: string; packs: VuePack[]; terminaux: TerminalPack[] }
export interface EstimationPack {
  octets: number;
  reste: number;
  telechargement: number;
  reste_telechargement: number;
  libre: number | null;
  debit: number | null;
}
// Event `progression-pack`; `fichier` is empty on a download's first and last event.
export interface ProgressionPack { pack: string; fichier: string; fait: number; total: number }
// Event `reprise-pack`: an attempt at a file failed; attempt `essai` of `sur` comes in `dans_secondes`.
export interface ReprisePack { pack: string; fichier: string; essai: number; sur: number; dans_secondes: number }
// Event `progression-mise-a-jour`, while a package's or a pack's files are put in place.
export interface ProgressionInstallation { fichier: string; fait: number; total: number }
export interface Installation { le: number; nom: string; version: string; fichiers: number; octets: number }
export interface EmplacementsStockage {
  interne: string | null;
  cartes: string[];
  choisie: string | null;
  choisie_absente: boolean;
  indisponible: string;
}
// An update package found in a folder, as examined before anything is installed.
export interface PaquetTrouve {
  dossier: string;
  manifeste: {
    format: number;
    nom: string;
    version: string;
    publie_le: string | null;
    notes: string | null;
    fichiers: { chemin: string; octets: number; sha256: string }[];
  };
  fichiers: { chemin: string; octets: number; action: "ajout" | "remplacement" }[];
  octets: number;
  signature: "valide" | "absente" | "invalide";
  signataire: string | null;
  probleme: string | null;
}
export interface ComposantInstalle {
  categorie: string;
  nom: string;
  chemin: string;
  present: boolean;
  octets: number;
  modifie_le: number | null;
}
export interface InventaireDonnees { version: string; composants: ComposantInstalle[]; historique: Installation[] }
// The program's own update (plugin `versions`, event "tarvik-version-ordinateur").
export type EtapeVersion =
  | "inconnu" | "manuelle" | "a-jour" | "disponible" | "indisponible" | "telechargement" | "prete" | "installation" | "echec";
export interface EtatVersion {
  etat: EtapeVersion;
  version: string | null;
  fait: number;
  total: number;
  message: string | null;
  verifie_le_ms: number;
}

// The radio station as etat_radio shows it. `liaison` names the link:
// "" (none chosen), "usb", "bluetooth", "simulation" or "wifi".
export interface BatterieModule {
  charge: number | null;
  secteur: boolean;
  tension_v: number | null;
  le_ms: number;
  autonomie_min: number | null;
}
export interface ContactRadio {
  noeud: number;
  indicatif: string;
  vu_le_ms: number;
  position: [number | null, number | null] | null;
  statut: string | null;
  pelmun: boolean;
  position_le_ms: number | null;
  snr: number | null;
  batterie: number | null;
  secteur: boolean;
  batterie_le_ms: number | null;
}
export interface EtatRadio {
  connecte: boolean;
  port: string;
  liaison: "" | "usb" | "bluetooth" | "simulation" | "wifi";
  noeud: number | null;
  en_attente: number;
  temps_disponible_s: number;
  erreur: string | null;
  station_de_base: boolean;
  contacts: ContactRadio[];
  wifi: {
    actif: boolean;
    en_service: boolean;
    groupe: string;
    port: number;
    erreur: string | null;
    terminaux: { noeud: number; indicatif: string; adresse: string; port: number; vu_le_ms: number; a_jour: boolean }[];
  };
  mode_licencie: boolean;
  batterie_module: BatterieModule | null;
  reconnexion: boolean;
  maintenu: boolean;
}
export type EtatMessageRadio = "en-attente" | "emis" | "remis" | "lu" | "non-remis" | "non-emis" | "recu";
export interface MessageRadio {
  id: number;
  le_ms: number;
  de: number;
  vers: number;
  genre: "texte" | "statut" | "sos" | "question" | "reponse";
  texte: string;
  position: [number | null, number | null] | null;
  etat: EtatMessageRadio;
  erreur: string | null;
  question: number | null;
  reponse: { empreinte_index: number; passages: number[]; refus: boolean } | null;
  snr: number | null;
  numero: number | null;
  lu: boolean;
  recu_par: number[];
}
export interface StatutRadio { code: number; libelle: string }
export interface CoutTexteRadio { octets: number; trames: number; temps_ms: number }
export interface BudgetRadio {
  budget_heure_s: number;
  temps_sos_ms: number;
  temps_statut_ms: number;
  temps_position_ms: number;
  temps_texte_ms: number;
  textes_par_heure: number;
  positions_par_heure: number;
  reserve_prioritaire_s: number;
}
export interface CanalGroupe {
  groupe: { nom: string; prereglage: string; empreinte: string; lien: string; qr_svg: string; region: "US" | "EU_868" } | null;
  connecte: boolean;
  module: {
    nom: string;
    public: boolean;
    canal_conforme: boolean;
    preset_conforme: boolean | null;
    region_conforme: boolean | null;
    mode_licencie: boolean | null;
  } | null;
}
export interface PassagesRadio {
  conforme: boolean;
  passages: { id: number; reference: string; document_id: string; texte: string }[];
  manquants: number[];
}
// A file or pack another terminal offers, as this device receives it.
export type EtatTransfert = "propose" | "en-attente" | "en-cours" | "interrompu" | "termine" | "erreur" | "refuse";
export interface Transfert {
  id: string;
  source: number;
  indicatif: string;
  genre: "fichier" | "pack";
  offre: string;
  nom: string;
  version: string;
  octets: number;
  sha256: string;
  pour: number;
  fait: number;
  // Bytes a second while it runs; 0 otherwise.
  debit: number | null;
  etat: EtatTransfert;
  erreur: string | null;
  le_ms: number;
  chemin: string | null;
  masque: boolean;
}
export interface ReglagesPartage { limite_mo: number; reception_auto: boolean }
export interface RemiseOffre { noeud: number; indicatif: string; fait: number; le_ms: number }
export interface EnvoiPartage {
  id: string;
  genre: "fichier" | "pack";
  nom: string;
  octets: number;
  pour: number;
  le_ms: number;
  remises: RemiseOffre[];
}
export interface EtatPartage {
  en_service: boolean;
  port: number;
  erreur: string | null;
  reglages: ReglagesPartage;
  receptions: Transfert[];
  envois: EnvoiPartage[];
  exports: { nom: string; octets: number; modifie_le_ms: number }[];
  dossier_recus: string;
  libre: number | null;
}
export interface PackReseau {
  source: number;
  indicatif: string;
  id: string;
  nom: string;
  version: string;
  octets: number;
  connu: boolean;
  installe: boolean;
  version_installee: string | null;
  libre: number | null;
  transfert: Transfert | null;
}
export interface EtatBluetooth { disponible: boolean; allume: boolean; connecte: boolean }
export interface ModuleBluetooth { id: string; nom: string; rssi: number | null; appaire: boolean | null }

// The linked devices as appareils_lies and most linking commands answer:
// the household (null when this device belongs to none), the invitation
// shown here, the radio group's channel name and this device's name.
// Times are ms since 1970. `non_prises`: rows this device sent that one
// keeps aside; `recues`: rows received from it so far, while a session
// with it runs; `en_attente`: received rows this device keeps aside until
// their parent row is here.
export interface AppareilLie { nom: string; vu: number; synchro: number | null; joignable: boolean; non_prises: number; recues?: number }
export type EtatInvitationLiaison = "attente" | "liee" | "epuisee" | "expiree" | "erreur";
export interface VueLiaison {
  foyer: {
    nom: string;
    actif: boolean;
    appareils: AppareilLie[];
    erreur: string | null;
    lignes: number;
    en_attente: number;
    remplacees: VersionRemplacee[];
  } | null;
  invitation: {
    role: "foyer" | "groupe";
    numero: string;
    lien: string;
    qr_svg: string;
    expire: number;
    etat: EtatInvitationLiaison;
    nom?: string;
    message?: string;
  } | null;
  groupe: string | null;
  nom: string;
}
// An edit of this device that another device's replaced, kept to be put back.
export interface VersionRemplacee {
  id: number;
  tab: string;
  sujet: string;
  avant: string;
  apres: string | null; // null: the other device deleted the row
  de: number;
  de_nom: string | null;
  le_ms: number;
}
// An invitation read or received, before it is accepted.
export interface ApercuLiaison {
  role: "foyer" | "groupe";
  de: string;
  groupe: string | null;
  remplace_groupe: string | null;
  deja_membre: boolean;
  lignes_locales: number;
}

export interface Commandes {
  etat_radio: { args: Aucun; reponse: EtatRadio };
  connecter_radio: { args: Aucun; reponse: null };
  deconnecter_radio: { args: Aucun; reponse: null };
  statuts_radio: { args: Aucun; reponse: StatutRadio[] };
  messages_radio: { args: { limite: number }; reponse: MessageRadio[] };
  effacer_messages_radio: { args: Aucun; reponse: null };
  effacer_conversation_radio: { args: { avec: number | null }; reponse: null };
  activite_reseau: { args: Aucun; reponse: { en_cours: number } };
  appareils_lies: { args: Aucun; reponse: VueLiaison };
  inviter_appareil: { args: { role: "foyer" | "groupe" }; reponse: VueLiaison };
  annuler_invitation: { args: Aucun; reponse: VueLiaison };
  lire_lien_liaison: { args: { lien: string; nom?: string }; reponse: ApercuLiaison };
  // Waits up to 12 s for the device that shows the number.
  rejoindre_par_numero: { args: { numero: string; nom?: string }; reponse: ApercuLiaison };
  accepter_liaison: { args: { garderDonnees: boolean }; reponse: VueLiaison };
  abandonner_liaison: { args: Aucun; reponse: null };
  regler_synchro_foyer: { args: { actif: boolean }; reponse: VueLiaison };
  nommer_appareil: { args: { nom: string }; reponse: VueLiaison };
  synchroniser_foyer: { args: Aucun; reponse: null };
  quitter_foyer: { args: { garderCanal?: boolean }; reponse: VueLiaison };
  retablir_version_remplacee: { args: { id: number }; reponse: VueLiaison };
  ecarter_version_remplacee: { args: { id: number }; reponse: VueLiaison };
  marquer_lus_radio: { args: { avec: number | null }; reponse: null };
  envoyer_texte_radio: { args: { texte: string; vers?: number }; reponse: null };
  envoyer_statut_radio: { args: { code: number }; reponse: null };
  envoyer_sos_radio: { args: { code: number }; reponse: null };
  passages_radio: { args: { passages: number[]; empreinte: number }; reponse: PassagesRadio };
  envoyer_question_radio: { args: { texte: string; vers: number }; reponse: null };
  regler_wifi_local: { args: { actif: boolean }; reponse: null };
  ports_series: { args: Aucun; reponse: string[] };
  budget_radio: { args: { prereglage: string }; reponse: BudgetRadio };
  cout_texte_radio: { args: { texte: string; prive: boolean }; reponse: CoutTexteRadio };
  etat_partage: { args: Aucun; reponse: EtatPartage };
  packs_reseau: { args: Aucun; reponse: PackReseau[] };
  actualiser_partage: { args: Aucun; reponse: null };
  retirer_envoi: { args: { id: string }; reponse: null };
  recevoir_transfert: { args: { id: string }; reponse: null };
  recevoir_pack_reseau: { args: { source: number; id: string }; reponse: null };
  interrompre_transfert: { args: { id: string }; reponse: null };
  abandonner_transfert: { args: { id: string }; reponse: null };
  regler_partage: { args: { reglages: ReglagesPartage }; reponse: null };
  importer_gpx_recu: { args: { id: string }; reponse: number };
  partager_export: { args: { nom: string; vers: number | null }; reponse: null };
  exporter_fichier_recu: { args: { id: string }; reponse: string };
  foyers_radio: { args: Aucun; reponse: FoyerRadio[] };
  // The sheet's identifier.
  partager_foyer_radio: {
    args: {
      partage: {
        nom: string;
        position: boolean;
        membres: { prenom: string; categorie: string; annee_naissance: number | null }[];
        ressources: { code: string; valeur: number }[];
      };
    };
    reponse: string;
  };
  objets_radio: { args: Aucun; reponse: ObjetCarteRadio[] };
  canal_prive: { args: Aucun; reponse: CanalGroupe };
  creer_canal_prive: { args: { nom: string; prereglage: string }; reponse: CanalGroupe };
  importer_canal_prive: { args: { lien: string }; reponse: CanalGroupe };
  appliquer_canal_prive: { args: Aucun; reponse: null };
  oublier_canal_prive: { args: Aucun; reponse: null };
  "plugin:bluetooth|etat": { args: Aucun; reponse: EtatBluetooth };
  rechercher_modules_bluetooth: { args: Aucun; reponse: ModuleBluetooth[] };
  etat_verrou: { args: Aucun; reponse: EtatVerrou };
  definir_code_verrou: { args: { actuel?: string; nouveau: string }; reponse: null };
  definir_code_contrainte: { args: { actuel: string; contrainte: string | null }; reponse: null };
  deverrouiller: { args: { code: string }; reponse: IssueDeverrouillage };
  etat_chiffrement: { args: Aucun; reponse: EtatChiffrement };
  etat_sauvegarde: { args: Aucun; reponse: EtatSauvegarde };
  creer_sauvegarde: { args: { phrase: string; documents: boolean }; reponse: SauvegardeCreee };
  prendre_ouvertures: { args: Aucun; reponse: Ouverture[] };
  lire_ouverture: { args: { id: string }; reponse: Uint8Array };
  oublier_ouverture: { args: { id: string }; reponse: null };
  definir_langue: { args: { langue: string }; reponse: null };
  lire_appareil: { args: Aucun; reponse: Reglages };
  lire_territoire: { args: Aucun; reponse: TerritoireFoyer };
  choisir_territoire: { args: { id: string; etat: string | null; comte: string | null; langue: string | null }; reponse: TerritoireFoyer };
  departements: { args: Aucun; reponse: Departement[] };
  departement: { args: Aucun; reponse: string | null };
  definir_departement: { args: { code: string | null }; reponse: null };
  etats_americains: { args: Aucun; reponse: EtatAmericain[] };
  nations_britanniques: { args: Aucun; reponse: NationBritannique[] };
  apercu_changement_territoire: { args: { id: string }; reponse: ChangementTerritoire };
  changement_territoire: { args: Aucun; reponse: ChangementTerritoire | null };
  oublier_changement_territoire: { args: Aucun; reponse: null };
  chercher_code_postal_uk: { args: { code: string }; reponse: CodePostalUk | null };
  enregistrer_appareil: { args: { valeur: Reglages }; reponse: null };
  lire_parametres: { args: Aucun; reponse: Reglages };
  enregistrer_parametres: { args: { valeur: Reglages }; reponse: null };
  membres: { args: Aucun; reponse: Membre[] };
  enregistrer_membre: { args: { membre: Membre }; reponse: number };
  supprimer_membre: { args: { id: number }; reponse: null };
  habitations: { args: Aucun; reponse: Habitation[] };
  enregistrer_habitation: { args: { habitation: Habitation }; reponse: number };
  supprimer_habitation: { args: { id: number }; reponse: null };
  sac: { args: { membreId: number; leger: boolean }; reponse: SacMembre | null };
  liste_conseillee_sac: { args: { membreId: number; leger: boolean }; reponse: ArticleConseille[] };
  enregistrer_article_sac: { args: { article: ArticleSac }; reponse: number };
  supprimer_article_sac: { args: { id: number }; reponse: null };
  marquer_sac_verifie: { args: { membreId: number }; reponse: null };
  objets: { args: { habitationId?: number; retires?: boolean; limite?: number }; reponse: Objet[] };
  enregistrer_objet: { args: { objet: Objet }; reponse: number };
  deplacer_objet: { args: { id: number; habitationId: number; pieceUid: string; x?: number | null; y?: number | null }; reponse: Objet };
  ranger_objet_dans_sac: { args: { objetId: number; membreId: number; quantite: number }; reponse: number };
  retirer_objet: { args: { id: number; motif: string }; reponse: Objet };
  remettre_objet: { args: { id: number }; reponse: null };
  catalogue_objets: { args: Aucun; reponse: GenreCatalogue[] };
  reglages_objets: { args: Aucun; reponse: ReglageObjet[] };
  regler_objet: { args: { reglage: ReglageObjet }; reponse: null };
  objectifs_objets: { args: { habitationId?: number }; reponse: ObjectifObjet[] };
  definir_objectif: { args: { objectif: ObjectifObjet }; reponse: null };
  objectifs_manquants: { args: Aucun; reponse: ObjectifManquant[] };
  acces_objet: { args: { objetId: number }; reponse: AccesObjet };
  enregistrer_acces_objet: { args: { acces: AccesObjet }; reponse: null };
  supprimer_photo_objet: { args: { objetId: number }; reponse: null };
  photo_objet: { args: { objetId: number }; reponse: Uint8Array };
  peremptions_lieux: { args: { jours: number }; reponse: PeremptionObjet[] };
  peremptions: { args: { jours: number }; reponse: EcheanceFoyer[] };
  autonomie: { args: Aucun; reponse: ResumeAutonomie };
  etat_general: { args: Aucun; reponse: EtatGeneral };
  exporter_inventaire_assurance: { args: { nom: string; lignes: string[][]; separateur: string }; reponse: string };
  stocks: { args: Aucun; reponse: ArticleStock[] };
  enregistrer_article_stock: { args: { article: ArticleStock }; reponse: number };
  supprimer_article_stock: { args: { id: number }; reponse: null };
  consommer: { args: { id: number; quantite: number }; reponse: ArticleStock };
  consommer_reserve: { args: { case: LienInventaire; quantite: number }; reponse: unknown[] };
  interpreter_article_dicte: { args: { texte: string; emplacements: string[]; aujourdHui: string }; reponse: ArticleDicte };
  completer_article_dicte: { args: { texte: string; article: ArticleDicte; aujourdHui: string }; reponse: ArticleComplete };
  interpreter_consommations_dictees: { args: { texte: string; aujourdHui: string }; reponse: ConsommationsDictees };
  commencer_dictee: { args: Aucun; reponse: null };
  terminer_dictee: { args: Aucun; reponse: string };
  annuler_dictee: { args: Aucun; reponse: null };
  voix_naturelle: { args: Aucun; reponse: boolean };
  parler_voix_naturelle: {
    args: { lecture: number; morceaux: string[]; debut: number; vitesse: number; voix: number; langue: string };
    reponse: null;
  };
  taire_voix_naturelle: { args: Aucun; reponse: null };
  session_lecture_systeme: { args: { active: boolean }; reponse: null };
  entrees_audio: { args: Aucun; reponse: string[] };
  etat_ecoute: { args: Aucun; reponse: { disponible: boolean; active: boolean } };
  commencer_ecoute: { args: Aucun; reponse: null };
  arreter_ecoute: { args: Aucun; reponse: null };
  journal_radio: { args: { limite: number }; reponse: Transmission[] };
  effacer_journal_radio: { args: Aucun; reponse: null };
  remettre: { args: { id: number; quantite: number }; reponse: ArticleStock };
  exporter_inventaire_csv: { args: Aucun; reponse: string };
  cave: { args: { habitationId?: number; vides?: boolean }; reponse: Cave };
  entrer_en_cave: { args: { entree: { vin: Partial<Vin>; lot: Partial<LotCave> } }; reponse: number };
  sortir_de_cave: { args: { sortie: { lot_id: number; bouteilles: number; motif: string; le?: string | null; note?: string } }; reponse: number };
  supprimer_lot_cave: { args: { lotId: number }; reponse: null };
  plan_entretien: { args: { habitationId?: number }; reponse: EcheanceEntretien[] };
  noter_entretien: { args: { entretien: { habitation_id: number; objet_id: number | null; geste: string; le?: string | null; note?: string; km?: number | null } }; reponse: number };
  suivi_voiture: { args: { objetId: number }; reponse: SuiviVoiture };
  noter_releve_km: { args: { objetId: number; le?: string | null; km: number }; reponse: number };
  supprimer_releve_km: { args: { releveId: number }; reponse: null };
  regler_vidange_km: { args: { objetId: number; km: number | null }; reponse: null };
  analyser_habitation: { args: { habitationId: number }; reponse: BilanPreparation };
  check_list: { args: { habitationId: number }; reponse: BlocCheckList[] };
  // The keyed tasks ("scenario.cle") the go-bags show done: the bags hold
  // what their texts name. Shown done without a tick.
  taches_vues_dans_les_sacs: { args: Aucun; reponse: string[] };
  activer_scenario: { args: { habitationId: number; scenario: string }; reponse: null };
  desactiver_scenario: { args: { habitationId: number; scenario: string }; reponse: null };
  cocher_tache: { args: { id: number; fait: boolean }; reponse: null };
  ajouter_tache: { args: { habitationId: number; scenario: string; texte: string }; reponse: number };
  supprimer_tache: { args: { id: number }; reponse: null };
  reflexes: { args: { scenario: string; habitationId?: number }; reponse: Consignes };
  catalogue_preparation: { args: Aucun; reponse: CataloguePreparation };
  preparer_reactions: { args: { habitationId: number; scenario: string; depart: Depart; situation: string }; reponse: FicheReaction };
  // The previews come on `auFil` as whole texts (JSON strings).
  rediger_reactions: { args: { habitationId: number; scenario: string; depart: Depart; situation: string; auFil: number }; reponse: TexteRedige };
  plans_crise: { args: { habitationId: number }; reponse: BilanPlanCrise[] };
  plan_crise: { args: { habitationId: number; scenario: string }; reponse: BilanPlanCrise };
  enregistrer_plan_crise: { args: { plan: PlanCrise }; reponse: null };
  repondre_plan_crise: { args: { habitationId: number; scenario: string; cle: string; reponse: string }; reponse: null };
  plan_familial: { args: Aucun; reponse: PlanFamilial };
  catalogue_plan_familial: { args: Aucun; reponse: CataloguePlanFamilial };
  enregistrer_contact_plan: { args: { contact: ContactPlan }; reponse: number };
  supprimer_contact_plan: { args: { id: number }; reponse: null };
  enregistrer_role_plan: { args: { role: RolePlan }; reponse: number };
  supprimer_role_plan: { args: { id: number }; reponse: null };
  enregistrer_rendez_vous: { args: { rendezVous: RendezVousPlan }; reponse: number };
  supprimer_rendez_vous: { args: { id: number }; reponse: null };
  enregistrer_etablissement: { args: { etablissement: EtablissementPlan }; reponse: number };
  supprimer_etablissement: { args: { id: number }; reponse: null };
  enregistrer_communication_plan: { args: { communication: CommunicationPlan }; reponse: null };
  elements_carte: { args: Aucun; reponse: ElementCarte[] };
  // Per place, its overdue and coming deadlines.
  alertes_sites: { args: Aucun; reponse: { habitation_id: number; retards: number; proches: number }[] };
  enregistrer_element_carte: { args: { element: ElementCarte }; reponse: number };
  supprimer_element_carte: { args: { id: number }; reponse: null };
  // The path of the GPX file written in the exports folder.
  exporter_gpx: { args: { ids: number[] }; reponse: string };
  partager_point_radio: {
    args: { nom: string; note: string; categorie: string; latitude: number; longitude: number; infos: Partial<InfosObjetRadio> | null; remplace: string | null };
    reponse: string;
  };
  retirer_objet_radio: { args: { id: string }; reponse: null };
  confirmer_objet_radio: { args: { id: string }; reponse: null };
  contribuer_objet_radio: { args: { id: string; genre: string; etat: string | null; gravite: string | null; texte: string }; reponse: string };
  partager_element_carte: { args: { id: number }; reponse: string };
  retirer_partage_element_carte: { args: { id: number }; reponse: null };
  abonnements_spots: { args: Aucun; reponse: AbonnementSpot[] };
  abonner_spot: { args: { cleSpot: string; nom: string; categorie: string }; reponse: null };
  desabonner_spot: { args: { cleSpot: string }; reponse: null };
  marquer_spot_vu: { args: { cleSpot: string }; reponse: null };
  contributions_locales_spots: { args: Aucun; reponse: ContributionSpot[] };
  contribuer_spot_local: { args: { cleSpot: string; genre: string; etat: string | null; gravite: string | null; texte: string }; reponse: number };
  etat_localisation: { args: Aucun; reponse: EtatLocalisation };
  // false: a fix the core found implausible, and kept out.
  signaler_position_appareil: {
    args: { latitude: number; longitude: number; altitudeM?: number | null; precisionM?: number | null; vitesseMs?: number | null; capDeg?: number | null };
    reponse: boolean;
  };
  decrire_position: { args: { lat: number; lon: number }; reponse: DescriptionPosition };
  rechercher_adresses: { args: { texte: string }; reponse: AdresseTrouvee[] };
  rechercher_lieux: { args: { texte: string }; reponse: LieuTrouve[] };
  altitude_point: { args: { point: [number, number] }; reponse: number | null };
  calculer_itineraire: {
    args: { points: [number, number][]; profils: ProfilTrajet[]; eviter: [number, number][][]; eviterFerries: boolean; eviterGrandsAxes: boolean; langue: string };
    reponse: Itineraire;
  };
  courbes_niveau_carte: { args: { emprise: [number, number, number, number]; equidistanceM: number }; reponse: CourbeNiveau[] };
  vue_depuis_point: { args: { point: [number, number]; hauteurM: number; hauteurCibleM: number; rayonKm: number }; reponse: VueDepuisPoint };
  liaisons_radio: { args: { postes: [number, number][]; hauteurM: number }; reponse: LiaisonRadio[] };
  couverture_radio: { args: { postes: [number, number][]; hauteurM: number; rayonKm: number }; reponse: CouvertureRadio };
  // The area's GeoJSON geometry, as text.
  zone_atteignable: { args: { point: [number, number]; profil: ProfilTrajet; minutes: number; eviter: [number, number][][] }; reponse: string };
  premiers_secours: { args: Aucun; reponse: GuideSecours | null };
  notes_fiches: { args: { document: string }; reponse: { numero: number; texte: string }[] };
  noter_fiche: { args: { document: string; numero: number; texte: string }; reponse: null };
  besoins_foyer: { args: { jours: number }; reponse: AutonomieFoyer };
  liste_de_courses: { args: { jours: number }; reponse: ListeCourses };
  rotation_medicaments: { args: Aucun; reponse: RotationMedicaments };
  catalogue_calculateurs: { args: Aucun; reponse: CatalogueCalculateurs };
  ressources_simulation: { args: { lieu: string; refugeId: number | null; jours: number }; reponse: SimulationRessources };
  sacs_du_foyer: { args: Aucun; reponse: SacMembre[] };
  dimensionner_solaire: { args: { demande: DemandeSolaire }; reponse: DimensionnementSolaire };
  catalogue_potager: { args: Aucun; reponse: CataloguePotager };
  calendrier_potager: { args: { zone: string; mois: number; abri: boolean | null }; reponse: CalendrierPotager };
  surface_potager: { args: { part: number }; reponse: SurfacePotager };
  fiche_plantes_toxiques: { args: Aucun; reponse: FichePlantesToxiques };
  catalogue_potager_us: { args: Aucun; reponse: CataloguePotagerUs };
  calendrier_potager_us: { args: { etat: string; zone: string; mois: number }; reponse: CalendrierPotagerUs };
  zone_rusticite: { args: { codeZip: string }; reponse: ZoneRusticite };
  catalogue_potager_uk: { args: Aucun; reponse: CataloguePotagerUk };
  loi_objets_tranchants: { args: Aucun; reponse: ReponseLoisUk | null };
  bilan_equipement: { args: Aucun; reponse: Bilan };
  bilan_armes: { args: Aucun; reponse: Bilan };
  enregistrer_details_arme: { args: { details: DetailsArme }; reponse: null };
  etat_notifications: { args: Aucun; reponse: TableauNotifications };
  acquitter_notification: { args: { item: AcquittementNotification }; reponse: null };
  acquitter_toutes_notifications: { args: { items: AcquittementNotification[] }; reponse: null };
  reporter_notification: { args: { item: AcquittementNotification; minutes: number }; reponse: null };
  journal_notifications: { args: { limite: number }; reponse: EntreeJournalNotification[] };
  effacer_journal_notifications: { args: Aucun; reponse: null };
  enregistrer_rappel_notification: { args: { rappel: RappelNotification }; reponse: number };
  basculer_rappel_notification: { args: { id: number; actif: boolean }; reponse: null };
  valider_rappel_notification: { args: { id: number }; reponse: null };
  supprimer_rappel_notification: { args: { id: number }; reponse: null };
  synchroniser_rappels_systeme: { args: Aucun; reponse: null };
  publier_notification_systeme: {
    args: { demande: { id: string; mode: ModeNotification; priorite: PrioriteNotification; titre: string; corps: string; page: string | null; est_sos: boolean } };
    reponse: null;
  };
  tester_notification: { args: { mode: ModeNotification; titre: string; corps: string }; reponse: null };
  demander_permission_notifications: { args: Aucun; reponse: "accordee" };
  effacer_donnees_personnelles: { args: { confirmation: string }; reponse: unknown };
  livres_wikipedia: { args: Aucun; reponse: LivreWikipedia[] };
  // Answers when the job ends: null, or the sentence of its failure.
  indexer_wikipedia: { args: { fichier: string }; reponse: string | null };
  arreter_indexation_wikipedia: { args: Aucun; reponse: null };
  chercher_titres_wikipedia: { args: { fichier: string; texte: string }; reponse: TitreTrouve[] };
  chercher_texte_wikipedia: { args: { fichier: string; texte: string }; reponse: ResultatTexteWikipedia[] };
  article_wikipedia: { args: { fichier: string; chemin?: string }; reponse: ArticleWikipedia };
  documents: { args: Aucun; reponse: ResumeDocument[] };
  sources: { args: Aucun; reponse: SourceBibliotheque[] };
  documents_personnels: { args: Aucun; reponse: SourceBibliotheque[] };
  supprimer_document: { args: { id: string }; reponse: null };
  rechercher_bibliotheque: { args: { texte: string; document?: string }; reponse: PassageLu[] };
  lire_source: { args: { document: string; page?: number; article?: string }; reponse: PassageLu[] };
  lire_suite: { args: { document: string; passage: number }; reponse: PassageLu[] };
  statut: { args: Aucun; reponse: StatutInstallation };
  // Answers when the answer is complete; its progress comes on the channel.
  demander: { args: { question: string; wikipedia: boolean; auFil: number }; reponse: ReponseAssistant };
  // Ends a running writing aid at its next piece and unloads the assistant
  // once the running answer has ended.
  arreter_assistant: { args: Aucun; reponse: null };
  // llama-server can be started (found in outils/, named or along PATH).
  programme_assistant: { args: Aucun; reponse: boolean };
  papiers: { args: { membreId: number | null }; reponse: Papier[] };
  enregistrer_papier: { args: { papier: Papier }; reponse: number };
  supprimer_papier: { args: { id: number }; reponse: null };
  supprimer_fichier_papier: { args: { id: number }; reponse: null };
  fichier_papier: { args: { id: number }; reponse: Uint8Array };
  miniature_papier: { args: { id: number }; reponse: Uint8Array };
  entrees_carnet: { args: { filtre: FiltreCarnet }; reponse: EntreeCarnet[] };
  evenements_carnet: { args: Aucun; reponse: EvenementCarnet[] };
  enregistrer_entree_carnet: { args: { entree: EntreeCarnet }; reponse: number };
  supprimer_entree_carnet: { args: { id: number }; reponse: null };
  exporter_carnet: { args: { filtre: FiltreCarnet; locale?: string }; reponse: string };
  rediger_compte_rendu: { args: { note: string; auFil: number }; reponse: CompteRendu };
  point_de_situation: { args: { lignes: LigneDatee[]; auFil: number }; reponse: TexteRedige };
  journal: { args: { filtre: FiltreJournal }; reponse: EntreeJournal[] };
  verifier_journal: { args: Aucun; reponse: VerificationJournal };
  auteur_journal: { args: Aucun; reponse: number | null };
  definir_auteur_journal: { args: { membreId: number | null }; reponse: null };
  catalogue_packs: { args: Aucun; reponse: CataloguePacks };
  estimer_telechargement_pack: { args: { id: string }; reponse: EstimationPack };
  telecharger_pack: { args: { id: string }; reponse: Installation };
  annuler_telechargement_pack: { args: Aucun; reponse: null };
  emplacements_stockage: { args: Aucun; reponse: EmplacementsStockage };
  choisir_emplacement_packs: { args: { carte?: string }; reponse: unknown };
  importer_pack: { args: Aucun; reponse: null };
  rechercher_mises_a_jour: { args: { dossier: string | null }; reponse: PaquetTrouve[] };
  installer_mise_a_jour: { args: { dossier: string }; reponse: Installation };
  inventaire: { args: Aucun; reponse: InventaireDonnees };
  // The publishers this build trusts; none, and nothing signed installs.
  editeurs_de_confiance: { args: Aucun; reponse: string[] };
  "plugin:versions|etat": { args: Aucun; reponse: EtatVersion };
  "plugin:versions|verifier": { args: Aucun; reponse: EtatVersion };
  "plugin:versions|telecharger": { args: Aucun; reponse: EtatVersion };
  "plugin:versions|installer": { args: Aucun; reponse: EtatVersion };
  // The folder chooser over the window: the folder, or null when closed without one.
  "plugin:systeme|choisir_dossier": { args: Aucun; reponse: string | null };
  // Shows a file of the exports folder in the file manager.
  "plugin:systeme|reveler": { args: { chemin: string }; reponse: null };
  // Opens an https address in the system's browser.
  "plugin:terrain|ouvrir_lien": { args: { adresse: string }; reponse: null };
}

// Commands whose argument is a raw body (an upload).
export interface CommandesBrutes {
  restaurer_sauvegarde: SauvegardeRestauree;
  definir_photo_objet: null;
  // A paper's page: header {papier_id, contenu}, then the page, then its thumbnail.
  ajouter_fichier_papier: number;
  // A document of the household's: header {titre, domaine, langue, editeur, edition, remarques, nom_fichier}, then the file.
  ajouter_document: SourceBibliotheque;
  importer_gpx: { ids: number[]; points: number; traces: number; coupes: number };
  // A file offered to the household: header {nom, vers}, then the file.
  partager_fichier: null;
}

export class ErreurCommande extends Error {
  constructor(
    public readonly commande: string,
    phrase: string,
  ) {
    super(phrase);
  }
}

interface PontNatif {
  invoke(nom: string, args: unknown, options?: { headers?: Record<string, string> }): Promise<unknown>;
  listen(evenement: string, gestionnaire: (e: { payload: unknown }) => void): Promise<() => Promise<unknown>>;
  canal(gestionnaire: (message: unknown) => void): { id: number; fermer(): void };
}

function pont(): PontNatif | undefined {
  return (window as unknown as { tarvik?: PontNatif }).tarvik;
}

export function pontPresent(): boolean {
  return pont() !== undefined;
}

async function appeler(nom: string, args: unknown, entetes?: Record<string, string>): Promise<unknown> {
  const p = pont();
  if (!p) throw new ErreurCommande(nom, t("commun.pont_absent"));
  const fin = occupation.commencer();
  try {
    return await p.invoke(nom, args, entetes ? { headers: entetes } : undefined);
  } catch (e) {
    throw new ErreurCommande(nom, typeof e === "string" && e !== "" ? e : e instanceof Error ? e.message : String(e));
  } finally {
    fin();
  }
}

// Calls one command; every call counts in the page's progress indicator
// while it runs.
export async function invoke<N extends keyof Commandes>(
  nom: N,
  args: Commandes[N]["args"],
): Promise<Commandes[N]["reponse"]> {
  return (await appeler(nom, args)) as Commandes[N]["reponse"];
}

// Sends a raw body: a little-endian u32 length, the JSON header, then the content.
export async function envoyer<N extends keyof CommandesBrutes>(
  nom: N,
  entete: Json,
  contenu: Uint8Array,
): Promise<CommandesBrutes[N]> {
  const texte = new TextEncoder().encode(JSON.stringify(entete));
  const corps = new Uint8Array(4 + texte.length + contenu.length);
  new DataView(corps.buffer).setUint32(0, texte.length, true);
  corps.set(texte, 4);
  corps.set(contenu, 4 + texte.length);
  return (await appeler(nom, corps)) as CommandesBrutes[N];
}

// Sends a named file: a little-endian u32 length, the name's UTF-8 bytes, then the file.
export async function envoyerFichierNomme<N extends keyof CommandesBrutes>(nom: N, fichier: string, contenu: Uint8Array): Promise<CommandesBrutes[N]> {
  const texte = new TextEncoder().encode(fichier);
  const corps = new Uint8Array(4 + texte.length + contenu.length);
  new DataView(corps.buffer).setUint32(0, texte.length, true);
  corps.set(texte, 4);
  corps.set(contenu, 4 + texte.length);
  return (await appeler(nom, corps)) as CommandesBrutes[N];
}

// Sends a file's bytes as the whole body, with the headers that name what
// they belong to (an object's photo: "objet-id").
export async function televerser<N extends keyof CommandesBrutes>(
  nom: N,
  entetes: Record<string, string>,
  contenu: Uint8Array,
): Promise<CommandesBrutes[N]> {
  return (await appeler(nom, contenu, entetes)) as CommandesBrutes[N];
}

// Follows a program event; answers the function that stops following it.
export async function listen<T>(evenement: string, gestionnaire: (charge: T) => void): Promise<() => void> {
  const p = pont();
  if (!p) return () => {};
  const arreter = await p.listen(evenement, (e) => gestionnaire(e.payload as T));
  return () => void arreter();
}

// A streaming channel for one call: its id goes in the command's arguments
// (`auFil`), its messages reach `gestionnaire` in order until it is closed.
export interface Canal {
  id: number;
  fermer(): void;
}

export function ouvrirCanal<T>(gestionnaire: (message: T) => void): Canal {
  const p = pont();
  if (!p) return { id: 0, fermer: () => {} };
  const c = p.canal((m) => gestionnaire(m as T));
  return { id: c.id, fermer: () => c.fermer() };
}

// The sentence to show for a failure of any kind.
export function phrase(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}
