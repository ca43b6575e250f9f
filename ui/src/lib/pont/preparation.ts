// Preparation: the home page's summary, the dwelling analysis, scenarios and
// their checklists, instructions and reaction sheets, crisis plans, the family
// plan and the first-aid guide.

import type { Aucun, Json } from "./noyau";
import type { Habitation } from "./foyer";
import type { Recommandation, ResumeAutonomie } from "./stocks";
import type { TexteRedige } from "./redaction";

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

export interface CommandesPreparation {
  etat_general: { args: Aucun; reponse: EtatGeneral };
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
  premiers_secours: { args: Aucun; reponse: GuideSecours | null };
  notes_fiches: { args: { document: string }; reponse: { numero: number; texte: string }[] };
  noter_fiche: { args: { document: string; numero: number; texte: string }; reponse: null };
}
