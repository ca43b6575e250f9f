// The notifications' commands: the board and its acknowledgements, the
// reminders, the log, the system's notifications.

import type { Aucun, Json } from "./noyau";
import type { Reglages } from "./parametres";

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

export interface CommandesNotifications {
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
}
