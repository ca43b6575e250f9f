// What a page is opened on when another page sends the user there: the
// place and the scenario a finding or a plan is about.
export interface Cible {
  habitationId?: number;
  scenario?: string;
}
