// The radio station: its module, messages, statuses, airtime and the
// group's private channel.

import type { Aucun } from "./noyau";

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

export interface CommandesPosteRadio {
  etat_radio: { args: Aucun; reponse: EtatRadio };
  connecter_radio: { args: Aucun; reponse: null };
  deconnecter_radio: { args: Aucun; reponse: null };
  statuts_radio: { args: Aucun; reponse: StatutRadio[] };
  messages_radio: { args: { limite: number }; reponse: MessageRadio[] };
  effacer_messages_radio: { args: Aucun; reponse: null };
  effacer_conversation_radio: { args: { avec: number | null }; reponse: null };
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
  canal_prive: { args: Aucun; reponse: CanalGroupe };
  creer_canal_prive: { args: { nom: string; prereglage: string }; reponse: CanalGroupe };
  importer_canal_prive: { args: { lien: string }; reponse: CanalGroupe };
  appliquer_canal_prive: { args: Aucun; reponse: null };
  oublier_canal_prive: { args: Aucun; reponse: null };
}
