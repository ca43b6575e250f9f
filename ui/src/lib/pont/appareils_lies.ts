// The linked devices: invitations, joining, sync and replaced versions.

import type { Aucun } from "./noyau";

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

export interface CommandesAppareilsLies {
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
}
