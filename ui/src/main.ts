// Entry point of the interface: sends the first commands, then loads and
// mounts the application, which is read while they are answered.
import "./lib/amorce";

void import("./application");
