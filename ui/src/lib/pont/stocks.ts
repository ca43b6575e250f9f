// Stock articles and the autonomy they give, upkeep and the car, the
// equipment and weapons reviews.

import type { Aucun, Json } from "./noyau";
import type { SourceGuide } from "./preparation";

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

export interface CommandesStocks {
  peremptions: { args: { jours: number }; reponse: EcheanceFoyer[] };
  autonomie: { args: Aucun; reponse: ResumeAutonomie };
  stocks: { args: Aucun; reponse: ArticleStock[] };
  enregistrer_article_stock: { args: { article: ArticleStock }; reponse: number };
  supprimer_article_stock: { args: { id: number }; reponse: null };
  consommer: { args: { id: number; quantite: number }; reponse: ArticleStock };
  remettre: { args: { id: number; quantite: number }; reponse: ArticleStock };
  plan_entretien: { args: { habitationId?: number }; reponse: EcheanceEntretien[] };
  noter_entretien: { args: { entretien: { habitation_id: number; objet_id: number | null; geste: string; le?: string | null; note?: string; km?: number | null } }; reponse: number };
  suivi_voiture: { args: { objetId: number }; reponse: SuiviVoiture };
  noter_releve_km: { args: { objetId: number; le?: string | null; km: number }; reponse: number };
  supprimer_releve_km: { args: { releveId: number }; reponse: null };
  regler_vidange_km: { args: { objetId: number; km: number | null }; reponse: null };
  bilan_equipement: { args: Aucun; reponse: Bilan };
  bilan_armes: { args: Aucun; reponse: Bilan };
  enregistrer_details_arme: { args: { details: DetailsArme }; reponse: null };
}
