#pragma once

class ContactPanel;
class InfoPanel;

// The script commands of the drawer's pages (see DemoScript). Each taps through the
// window as a finger would and fails when the page is not on show:
// - "info-topic N" taps topic N (from 0) of the info page and prints "topic: TEXT";
// - "info-link N" taps link N (from 0) of the section on show and prints "link: ADDRESS";
// - "info-button update|scan" taps the update or the scan button;
// - "switch offline|pricing on|off" taps the switch when it stands the other way and
//   prints "switch: NAME on|off" (the pricing switch only while it is shown);
// - "contact-tap N" taps entry N (from 0) of the contact page and prints
//   "contact: ADDRESS".
namespace InfoScript {

// Remembers the pages the application created, for the commands to act on.
void setInfoPanel(InfoPanel *panel);
void setContactPanel(ContactPanel *panel);

void registerCommands();

} // namespace InfoScript
