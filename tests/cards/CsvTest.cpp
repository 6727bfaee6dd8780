// CSV files as Outlook, web mail and mail clients export them, read into the texts of
// Outlook contact items.
#include "CardTestSupport.h"

#include "outlook/cards/CsvReader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

using namespace outlook;
using namespace outlook::cards;
using namespace cardtest;
using P = ContactProperty;

namespace {

// One exported file and what must come of it. The test takes Text through recognition, charset
// detection, reading and mapping, and then compares each contact with the entry of Expected at the
// same index. A new layout needs an entry in the table and no new test code.
struct Layout {
    // Shown with a failure through SCOPED_TRACE; nothing is decided by it.
    const char* Name;
    // The whole file, header and rows, as raw bytes. Bytes that are not UTF-8 are written as hex
    // escapes, and the literal is cut wherever a hex digit follows an escape: in "Stra\xDF" "e"
    // the e would otherwise join the escape and make a value too large for a char. Adjacent
    // literals become one string, so a cut adds no byte to the file, but pieces cut for this
    // reason must not be joined when the table is reformatted.
    std::string Text; // in the set the exporting program writes
    // One entry for each data row, in file order. Texts leaves the properties that are not listed
    // empty, and the comparison covers those too, so an entry also says what must not appear. In
    // the first layout the pager number 07 7 and the company name are in the row but not in the
    // entry; should either turn up in some property, the test fails.
    std::vector<ContactTexts> Expected;
    // Set for the four layouts in Windows-1251, Shift-JIS, GBK and Big5. The layouts with Russian,
    // Japanese or Chinese text in UTF-8 leave it false, because UTF-8 is recognised by its own
    // form, and so do those in Windows-1252, which the reader manages without being given a name.
    // A new layout in another 8-bit set has to set it, or it is also tried on Windows, where its
    // set is not told.
    bool MultiByteOrCyrillic = false; // a set only charset detection tells
};

// The table shows how names are built. The full name is title, first, middle and last name;
// file-as is the last name, a comma, then first and middle name, without the title. Sr., João,
// Carlos and Silva give "Sr. João Carlos Silva" and "Silva, João Carlos". With a first name alone
// both are just "Bo". A finished name in the file wins over the parts: the display name "Annie L."
// becomes the full name while file-as stays "Lee, Ann", and a File As cell is taken as it stands.
std::vector<Layout> Layouts() {
    return {
        {"Outlook's own export, with quoted line breaks and quotes",
         "\"Title\",\"First Name\",\"Middle Name\",\"Last Name\",\"Suffix\",\"Company\",\"Business Street\","
         "\"Business City\",\"Business State\",\"Business Postal Code\",\"Business Country/Region\",\"Home Street\","
         "\"Home Street 2\",\"Home City\",\"Home State\",\"Home Postal Code\",\"Home Country/Region\",\"Business Fax\","
         "\"Business Phone\",\"Business Phone 2\",\"Car Phone\",\"Company Main Phone\",\"Home Fax\",\"Home Phone\","
         "\"Home Phone 2\",\"Mobile Phone\",\"Pager\",\"E-mail Address\",\"E-mail Type\",\"E-mail Display Name\","
         "\"E-mail 2 Address\",\"E-mail 2 Type\",\"E-mail 2 Display Name\"\r\n"
         "\"\",\"Ann\",\"\",\"Lee\",\"\",\"Smith \"\"&\"\" Sons\",\"4 Quay Street\",\"Cork\",\"\",\"T12\",\"Ireland\","
         "\"12 Mill Road\r\nFlat 2\",\"Back door\",\"Springfield\",\"IL\",\"62701\",\"\",\"01 5\",\"01 4\",\"01 3\","
         "\"01 9\",\"01 8\",\"\",\"01 1\",\"01 2\",\"06 1\",\"07 7\",\"ann@x.example\",\"SMTP\","
         "\"Ann Lee (ann@x.example)\",\"lee@y.example\",\"SMTP\",\"Lee at work\"\r\n"
         ",Bo,,,,,,,,,,,,,,,,,,,,,,,,,,bo@x.example,SMTP,,,,\r\n",
         {Texts({{P::FullName, "Ann Lee"},
                 {P::FileAs, "Lee, Ann"},
                 {P::Email1Address, "ann@x.example"},
                 {P::Email1DisplayName, "Ann Lee (ann@x.example)"},
                 {P::Email2Address, "lee@y.example"},
                 {P::Email2DisplayName, "Lee at work"},
                 {P::HomeAddress, "12 Mill Road\r\nFlat 2\r\nBack door\r\nSpringfield, IL  62701"},
                 {P::BusinessAddress, "4 Quay Street\r\nCork  T12\r\nIreland"},
                 {P::HomeTelephoneNumber, "01 1"},
                 {P::MobileTelephoneNumber, "06 1"},
                 {P::BusinessTelephoneNumber, "01 4"},
                 {P::Home2TelephoneNumber, "01 2"},
                 {P::Business2TelephoneNumber, "01 3"},
                 {P::BusinessFaxNumber, "01 5"},
                 {P::CompanyMainTelephoneNumber, "01 8"},
                 {P::CarTelephoneNumber, "01 9"}}),
          Texts({{P::FullName, "Bo"},
                 {P::FileAs, "Bo"},
                 {P::Email1Address, "bo@x.example"},
                 {P::Email1DisplayName, "Bo (bo@x.example)"}})}},
        {"web mail, labelled columns",
         "First Name,Middle Name,Last Name,File As,Organization Name,E-mail 1 - Label,E-mail 1 - Value,"
         "E-mail 2 - Label,E-mail 2 - Value,Phone 1 - Label,Phone 1 - Value,Phone 2 - Label,Phone 2 - Value,"
         "Phone 3 - Label,Phone 3 - Value,Address 1 - Label,Address 1 - Formatted,Address 1 - Street,"
         "Address 1 - City,Address 1 - Postal Code,Address 1 - Country,Address 2 - Label,Address 2 - Formatted\n"
         "Zoë,,O'Hara,\"O'Hara, Zoë (Cork)\",,Work,zoe@work.example,* Home,zoe@home.example,Mobile,"
         "+353 1 ::: +353 2,Work Fax,+353 3,Home Fax,+353 4,Home,\"1 Quay St\nCork\",1 Quay St,Cork,T12,Ireland,"
         "Work,\"Unit 4\nDocklands\"\n",
         {Texts({{P::FullName, "Zoë O'Hara"},
                 {P::FileAs, "O'Hara, Zoë (Cork)"},
                 {P::Email1Address, "zoe@home.example"},
                 {P::Email1DisplayName, "Zoë O'Hara (zoe@home.example)"},
                 {P::Email2Address, "zoe@work.example"},
                 {P::Email2DisplayName, "Zoë O'Hara (zoe@work.example)"},
                 {P::HomeAddress, "1 Quay St\r\nCork  T12\r\nIreland"},
                 {P::BusinessAddress, "Unit 4\r\nDocklands"},
                 {P::MobileTelephoneNumber, "+353 1"},
                 {P::BusinessFaxNumber, "+353 3"},
                 {P::HomeFaxNumber, "+353 4"}})}},
        {"web mail, typed columns with several values in a cell",
         "Name,Given Name,Additional Name,Family Name,Name Prefix,Name Suffix,E-mail 1 - Type,E-mail 1 - Value,"
         "Phone 1 - Type,Phone 1 - Value,Phone 2 - Type,Phone 2 - Value,Address 1 - Type,Address 1 - Street,"
         "Address 1 - City,Address 1 - Region\n"
         "Kay Dee,Kay,,Dee,,,* Other,kay@a.example ::: kay@b.example ::: kay@c.example ::: kay@d.example,"
         "Home,111,Main,222,Home,5 Elm,Leeds,Yorks\n",
         {Texts({{P::FullName, "Kay Dee"},
                 {P::FileAs, "Dee, Kay"},
                 {P::Email1Address, "kay@a.example"},
                 {P::Email1DisplayName, "Kay Dee (kay@a.example)"},
                 {P::Email2Address, "kay@b.example"},
                 {P::Email2DisplayName, "Kay Dee (kay@b.example)"},
                 {P::Email3Address, "kay@c.example"},
                 {P::Email3DisplayName, "Kay Dee (kay@c.example)"},
                 {P::HomeAddress, "5 Elm\r\nLeeds, Yorks"},
                 {P::HomeTelephoneNumber, "111"},
                 {P::CompanyMainTelephoneNumber, "222"}})}},
        {"a mail client's layout, separated by semicolons",
         "First Name;Last Name;Display Name;Nickname;Primary Email;Secondary Email;Work Phone;Home Phone;"
         "Fax Number;Pager Number;Mobile Number;Home Address;Home Address 2;Home City;Home State;Home ZipCode;"
         "Home Country;Work Address;Work City\n"
         "Ann;Lee;Annie L.;;ann@x.example;ann2@x.example;01 3;01 1;01 5;01 6;06 1;12 Mill Road;;Springfield;;;;"
         "4 Quay;Cork\n",
         {Texts({{P::FullName, "Annie L."},
                 {P::FileAs, "Lee, Ann"},
                 {P::Email1Address, "ann@x.example"},
                 {P::Email1DisplayName, "Annie L. (ann@x.example)"},
                 {P::Email2Address, "ann2@x.example"},
                 {P::Email2DisplayName, "Annie L. (ann2@x.example)"},
                 {P::HomeAddress, "12 Mill Road\r\nSpringfield"},
                 {P::BusinessAddress, "4 Quay\r\nCork"},
                 {P::HomeTelephoneNumber, "01 1"},
                 {P::MobileTelephoneNumber, "06 1"},
                 {P::BusinessTelephoneNumber, "01 3"},
                 {P::BusinessFaxNumber, "01 5"}})}},
        // Outlook 2013 in German writes Windows-1252; its fourth phone finds no free slot.
        {"Outlook in German",
         "\"Anrede\",\"Vorname\",\"Weitere Vornamen\",\"Nachname\",\"Firma\",\"Stra\xDF"
         "e gesch\xE4"
         "ftlich\",\"Ort gesch\xE4"
         "ftlich\",\"Postleitzahl gesch\xE4"
         "ftlich\",\"Land/Region gesch\xE4"
         "ftlich\",\"Telefon gesch\xE4"
         "ftlich\",\"Telefon privat\",\"Mobiltelefon\",\"Weiteres Telefon\",\"E-Mail-Adresse\",\"E-Mail: "
         "Angezeigter Name\",\"E-Mail 2: Adresse\"\r\n"
         "\"Herr\",\"J\xFCrgen\",\"\",\"M\xFCller\",\"ACME\",\"Hauptstra\xDF"
         "e 1\",\"Berlin\",\"10115\",\"Deutschland\",\"030 1\",\"030 2\",\"0170 3\",\"030 4\",\"j@x.de\",\"J\xFCrgen "
         "M\xFCller (j@x.de)\",\"jm@y.de\"\r\n",
         {Texts({{P::FullName, "Herr Jürgen Müller"},
                 {P::FileAs, "Müller, Jürgen"},
                 {P::Email1Address, "j@x.de"},
                 {P::Email1DisplayName, "Jürgen Müller (j@x.de)"},
                 {P::Email2Address, "jm@y.de"},
                 {P::Email2DisplayName, "Herr Jürgen Müller (jm@y.de)"},
                 {P::BusinessAddress, "Hauptstraße 1\r\nBerlin  10115\r\nDeutschland"},
                 {P::HomeTelephoneNumber, "030 2"},
                 {P::MobileTelephoneNumber, "0170 3"},
                 {P::BusinessTelephoneNumber, "030 1"}})}},
        {"Outlook in French, separated by semicolons; the pager takes the free business slot",
         "Prénom;Nom;Adresse de messagerie;Téléphone (domicile);Rue (domicile);Ville (domicile);"
         "Code postal (domicile);Récepteur de radiomessagerie\r\n"
         "Renée;Lefèvre;r@x.fr;01 1;1 rue X;Paris;75001;06 9\r\n",
         {Texts({{P::FullName, "Renée Lefèvre"},
                 {P::FileAs, "Lefèvre, Renée"},
                 {P::Email1Address, "r@x.fr"},
                 {P::Email1DisplayName, "Renée Lefèvre (r@x.fr)"},
                 {P::HomeAddress, "1 rue X\r\nParis  75001"},
                 {P::HomeTelephoneNumber, "01 1"},
                 {P::BusinessTelephoneNumber, "06 9"}})}},
        // The job title is "Titre" too; the title, first, stays the title.
        {"Outlook in French, naming two columns alike",
         "\"Titre\",\"Pr\xE9nom\",\"Nom\",\"Soci\xE9t\xE9 \",\"Service \",\"Titre\",\"Rue (domicile)\",\"Rue "
         "(domicile) 2\",\"Ville (domicile)\",\"Pays (domicile)\",\"T\xE9l\xE9phone soci\xE9t\xE9\",\"Adresse de "
         "messagerie\",\"Type de messagerie\",\"Nom complet de l'adresse de messagerie\",\"Adresse de messagerie "
         "2\",\"Type de messagerie 2\",\"Nom complet de l'adresse de messagerie 2\"\r\n"
         "\"M.\",\"Luc\",\"Martin\",\"Acme SA\",\"\",\"Directeur\",\"3 rue Y\",\"B\xE2t. B\",\"Lyon\",\"France\",\"04 "
         "9\",\"l@x.fr\",\"SMTP\",\"Luc Martin (l@x.fr)\",\"lm@y.fr\",\"SMTP\",\"Luc au bureau\"\r\n",
         {Texts({{P::FullName, "M. Luc Martin"},
                 {P::FileAs, "Martin, Luc"},
                 {P::Email1Address, "l@x.fr"},
                 {P::Email1DisplayName, "Luc Martin (l@x.fr)"},
                 {P::Email2Address, "lm@y.fr"},
                 {P::Email2DisplayName, "Luc au bureau"},
                 {P::HomeAddress, "3 rue Y\r\nBât. B\r\nLyon\r\nFrance"},
                 {P::CompanyMainTelephoneNumber, "04 9"}})}},
        {"Outlook in Dutch",
         "\"Titel\",\"Voornaam\",\"Middelste "
         "naam\",\"Achternaam\",\"Achtervoegsel\",\"Bedrijf\",\"Afdeling\",\"Functie\",\"Werkadres, "
         "straat\",\"Werkadres 2, straat\",\"Werkadres, plaats\",\"Werkadres, postcode\",\"Land/regio "
         "(werk)\",\"Huisadres, straat\",\"Huisadres, plaats\",\"Huisadres, provincie\",\"Huisadres, "
         "postcode\",\"Land/regio (thuis)\",\"Fax op werk\",\"Telefoon op werk\",\"Telefoon op werk 2\",\"Telefoon "
         "thuis\",\"Mobiele telefoon\",\"E-mailadres\",\"E-mailtype\",\"Weergavenaam voor e-mail\",\"E-mailadres "
         "2\",\"E-mailtype 2\",\"E-mail, weergegeven naam 2\"\r\n"
         "\"\",\"Zo\xEB\",\"\",\"de Vries\",\"\",\"Acme BV\",\"Inkoop\",\"Hoofd\",\"Keizersgracht 1\",\"3e "
         "etage\",\"Amsterdam\",\"1015 AA\",\"Nederland\",\"Dorpsstraat 5\",\"Utrecht\",\"UT\",\"3511 "
         "AB\",\"Nederland\",\"020 5\",\"020 1\",\"020 2\",\"030 1\",\"06 1\",\"zoe@x.nl\",\"SMTP\",\"Zo\xEB de Vries "
         "(zoe@x.nl)\",\"zdv@y.nl\",\"SMTP\",\"Zo\xEB thuis\"\r\n",
         {Texts({{P::FullName, "Zoë de Vries"},
                 {P::FileAs, "de Vries, Zoë"},
                 {P::Email1Address, "zoe@x.nl"},
                 {P::Email1DisplayName, "Zoë de Vries (zoe@x.nl)"},
                 {P::Email2Address, "zdv@y.nl"},
                 {P::Email2DisplayName, "Zoë thuis"},
                 {P::HomeAddress, "Dorpsstraat 5\r\nUtrecht, UT  3511 AB\r\nNederland"},
                 {P::BusinessAddress, "Keizersgracht 1\r\n3e etage\r\nAmsterdam  1015 AA\r\nNederland"},
                 {P::HomeTelephoneNumber, "030 1"},
                 {P::MobileTelephoneNumber, "06 1"},
                 {P::BusinessTelephoneNumber, "020 1"},
                 {P::Business2TelephoneNumber, "020 2"},
                 {P::BusinessFaxNumber, "020 5"}})}},
        {"Outlook in Portuguese (Brazil), some business columns in English",
         "\"Tratamento\",\"Primeiro nome\",\"Segundo "
         "nome\",\"Sobrenome\",\"Sufixo\",\"Empresa\",\"Departamento\",\"Cargo\",\"Business Street\",\"Rua do "
         "endere\xE7o comercial 2\",\"Business City\",\"Business State\",\"Business Postal Code\",\"Pa\xEDs/Regi\xE3o "
         "da Empresa\",\"Endere\xE7o residencial\",\"Cidade do endere\xE7o residencial\",\"CEP do endere\xE7o "
         "residencial\",\"Pa\xEDs/Regi\xE3o de Resid\xEAncia\",\"Fax comercial\",\"Telefone Comercial\",\"Telefone "
         "residencial\",\"Telefone celular\",\"E-mail Address\",\"Nome para exibi\xE7\xE3o do email\",\"Endere\xE7o de "
         "email 2\"\r\n"
         "\"Sr.\",\"Jo\xE3o\",\"Carlos\",\"Silva\",\"\",\"Acme Ltda\",\"\",\"\",\"Av. Paulista, 1000\",\"Sala "
         "5\",\"S\xE3o Paulo\",\"SP\",\"01310-100\",\"Brasil\",\"Rua das Flores, "
         "10\",\"Campinas\",\"13010-000\",\"Brasil\",\"11 5\",\"11 1\",\"19 1\",\"11 9\",\"joao@x.com.br\",\"Jo\xE3o "
         "Silva (joao@x.com.br)\",\"jcs@y.com.br\"\r\n",
         {Texts({{P::FullName, "Sr. João Carlos Silva"},
                 {P::FileAs, "Silva, João Carlos"},
                 {P::Email1Address, "joao@x.com.br"},
                 {P::Email1DisplayName, "João Silva (joao@x.com.br)"},
                 {P::Email2Address, "jcs@y.com.br"},
                 {P::Email2DisplayName, "Sr. João Carlos Silva (jcs@y.com.br)"},
                 {P::HomeAddress, "Rua das Flores, 10\r\nCampinas  13010-000\r\nBrasil"},
                 {P::BusinessAddress, "Av. Paulista, 1000\r\nSala 5\r\nSão Paulo, SP  01310-100\r\nBrasil"},
                 {P::HomeTelephoneNumber, "19 1"},
                 {P::MobileTelephoneNumber, "11 9"},
                 {P::BusinessTelephoneNumber, "11 1"},
                 {P::BusinessFaxNumber, "11 5"}})}},
        // The pager takes the free home slot.
        {"Outlook in Russian, in Windows-1251",
         "\"\xCE\xE1\xF0\xE0\xF9\xE5\xED\xE8\xE5\",\"\xC8\xEC\xFF\",\"\xCE\xF2\xF7\xE5\xF1\xF2\xE2\xEE\","
         "\"\xD4\xE0\xEC\xE8\xEB\xE8\xFF\",\"\xD1\xF3\xF4\xF4\xE8\xEA\xF1\","
         "\"\xCE\xF0\xE3\xE0\xED\xE8\xE7\xE0\xF6\xE8\xFF\",\"\xCE\xF2\xE4\xE5\xEB\","
         "\"\xC4\xEE\xEB\xE6\xED\xEE\xF1\xF2\xFC\",\"\xD3\xEB\xE8\xF6\xE0 (\xF0\xE0\xE1. "
         "\xE0\xE4\xF0\xE5\xF1)\",\"\xC3\xEE\xF0\xEE\xE4 (\xF0\xE0\xE1. "
         "\xE0\xE4\xF0\xE5\xF1)\",\"\xCE\xE1\xEB\xE0\xF1\xF2\xFC (\xF0\xE0\xE1. "
         "\xE0\xE4\xF0\xE5\xF1)\",\"\xC8\xED\xE4\xE5\xEA\xF1 (\xF0\xE0\xE1. "
         "\xE0\xE4\xF0\xE5\xF1)\",\"\xD1\xF2\xF0\xE0\xED\xE0 \xE8\xEB\xE8 \xF0\xE5\xE3\xE8\xEE\xED (\xF0\xE0\xE1. "
         "\xE0\xE4\xF0\xE5\xF1)\",\"\xD3\xEB\xE8\xF6\xE0 (\xE4\xEE\xEC. \xE0\xE4\xF0\xE5\xF1)\",\"\xD3\xEB\xE8\xF6\xE0 "
         "2 (\xE4\xEE\xEC. \xE0\xE4\xF0\xE5\xF1)\",\"\xC3\xEE\xF0\xEE\xE4 (\xE4\xEE\xEC. "
         "\xE0\xE4\xF0\xE5\xF1)\",\"\xCF\xEE\xF7\xF2\xEE\xE2\xFB\xE9 \xEA\xEE\xE4 "
         "(\xE4\xEE\xEC.)\",\"\xD1\xF2\xF0\xE0\xED\xE0 \xE8\xEB\xE8 \xF0\xE5\xE3\xE8\xEE\xED (\xE4\xEE\xEC. "
         "\xE0\xE4\xF0\xE5\xF1)\",\"\xD0\xE0\xE1\xEE\xF7\xE8\xE9 \xF4\xE0\xEA\xF1\",\"\xD0\xE0\xE1\xEE\xF7\xE8\xE9 "
         "\xF2\xE5\xEB\xE5\xF4\xEE\xED\",\"\xD2\xE5\xEB\xE5\xF4\xEE\xED \xF0\xE0\xE1. "
         "2\",\"\xC4\xEE\xEC\xE0\xF8\xED\xE8\xE9 \xF2\xE5\xEB\xE5\xF4\xEE\xED\",\"\xD2\xE5\xEB\xE5\xF4\xEE\xED "
         "\xEF\xE5\xF0\xE5\xED\xEE\xF1\xED\xEE\xE9\",\"\xCF\xE5\xE9\xE4\xE6\xE5\xF0\",\"\xC0\xE4\xF0\xE5\xF1 \xFD\xEB. "
         "\xEF\xEE\xF7\xF2\xFB\",\"\xD2\xE8\xEF \xFD\xEB. \xEF\xEE\xF7\xF2\xFB\",\"\xCA\xF0\xE0\xF2\xEA\xEE\xE5 "
         "\xE8\xEC\xFF \xFD\xEB. \xEF\xEE\xF7\xF2\xFB\",\"\xC0\xE4\xF0\xE5\xF1 2 \xFD\xEB. "
         "\xEF\xEE\xF7\xF2\xFB\",\"\xD2\xE8\xEF 2 \xFD\xEB. \xEF\xEE\xF7\xF2\xFB\",\"\xCA\xF0\xE0\xF2\xEA\xEE\xE5 2 "
         "\xE8\xEC\xFF \xFD\xEB. \xEF\xEE\xF7\xF2\xFB\"\r\n"
         "\"\",\"\xC0\xED\xED\xE0\",\"\xD1\xE5\xF0\xE3\xE5\xE5\xE2\xED\xE0\",\"\xD1\xEC\xE8\xF0\xED\xEE\xE2\xE0\",\"\","
         "\"\xCE\xCE\xCE \xD0\xEE\xEC\xE0\xF8\xEA\xE0\",\"\",\"\",\"\xF3\xEB. \xD2\xE2\xE5\xF0\xF1\xEA\xE0\xFF, "
         "1\",\"\xCC\xEE\xF1\xEA\xE2\xE0\",\"\",\"125009\",\"\xD0\xEE\xF1\xF1\xE8\xFF\",\"\xF3\xEB. "
         "\xCB\xE5\xED\xE8\xED\xE0, 5\",\"\xEA\xE2. "
         "12\",\"\xD2\xF3\xEB\xE0\",\"300000\",\"\xD0\xEE\xF1\xF1\xE8\xFF\",\"495 5\",\"495 1\",\"495 2\",\"\",\"916 "
         "1\",\"999\",\"anna@x.ru\",\"SMTP\",\"\xC0\xED\xED\xE0 \xD1\xEC\xE8\xF0\xED\xEE\xE2\xE0 "
         "(anna@x.ru)\",\"as@y.ru\",\"SMTP\",\"\xC0\xED\xED\xE0 \xE4\xEE\xEC\xE0\"\r\n",
         {Texts({{P::FullName, "Анна Сергеевна Смирнова"},
                 {P::FileAs, "Смирнова, Анна Сергеевна"},
                 {P::Email1Address, "anna@x.ru"},
                 {P::Email1DisplayName, "Анна Смирнова (anna@x.ru)"},
                 {P::Email2Address, "as@y.ru"},
                 {P::Email2DisplayName, "Анна дома"},
                 {P::HomeAddress, "ул. Ленина, 5\r\nкв. 12\r\nТула  300000\r\nРоссия"},
                 {P::BusinessAddress, "ул. Тверская, 1\r\nМосква  125009\r\nРоссия"},
                 {P::HomeTelephoneNumber, "999"},
                 {P::MobileTelephoneNumber, "916 1"},
                 {P::BusinessTelephoneNumber, "495 1"},
                 {P::Business2TelephoneNumber, "495 2"},
                 {P::BusinessFaxNumber, "495 5"}})},
         true},
        {"Outlook in Spanish",
         "Nombre,Apellidos,Dirección de correo electrónico principal,Teléfono móvil,Calle del trabajo,"
         "Ciudad de trabajo,País o región del trabajo\n"
         "José,García,j@x.es,600 1,Gran Vía 1,Madrid,España\n",
         {Texts({{P::FullName, "José García"},
                 {P::FileAs, "García, José"},
                 {P::Email1Address, "j@x.es"},
                 {P::Email1DisplayName, "José García (j@x.es)"},
                 {P::BusinessAddress, "Gran Vía 1\r\nMadrid\r\nEspaña"},
                 {P::MobileTelephoneNumber, "600 1"}})}},
        {"Outlook in Italian",
         "Nome,Cognome,Indirizzo E-mail,Telefono di casa,Telefono di Lavoro,Città di residenza\n"
         "Luca,Rossi,l@x.it,06 1,06 2,Roma\n",
         {Texts({{P::FullName, "Luca Rossi"},
                 {P::FileAs, "Rossi, Luca"},
                 {P::Email1Address, "l@x.it"},
                 {P::Email1DisplayName, "Luca Rossi (l@x.it)"},
                 {P::HomeAddress, "Roma"},
                 {P::HomeTelephoneNumber, "06 1"},
                 {P::BusinessTelephoneNumber, "06 2"}})}},
        {"Outlook in Polish",
         "Imię,Nazwisko,Adres e-mail,Telefon komórkowy,Miasto (biuro)\nŁukasz,Żółkiewski,l@x.pl,600,Kraków\n",
         {Texts({{P::FullName, "Łukasz Żółkiewski"},
                 {P::FileAs, "Żółkiewski, Łukasz"},
                 {P::Email1Address, "l@x.pl"},
                 {P::Email1DisplayName, "Łukasz Żółkiewski (l@x.pl)"},
                 {P::BusinessAddress, "Kraków"},
                 {P::MobileTelephoneNumber, "600"}})}},
        {"the mail client in Russian",
         "Имя,Фамилия,Адрес электронной почты,Рабочий телефон,Город\nИван,Петров,i@x.ru,495,Москва\n",
         {Texts({{P::FullName, "Иван Петров"},
                 {P::FileAs, "Петров, Иван"},
                 {P::Email1Address, "i@x.ru"},
                 {P::Email1DisplayName, "Иван Петров (i@x.ru)"},
                 {P::HomeAddress, "Москва"},
                 {P::BusinessTelephoneNumber, "495"}})}},
        {"Outlook in Japanese",
         "名,姓,電子メール アドレス\r\n太郎,山田,t@x.jp\r\n",
         {Texts({{P::FullName, "太郎 山田"},
                 {P::FileAs, "山田, 太郎"},
                 {P::Email1Address, "t@x.jp"},
                 {P::Email1DisplayName, "太郎 山田 (t@x.jp)"}})}},
        {"Outlook in Japanese, in Shift-JIS",
         "\"\x8C\xA8\x8F\x91\x82\xAB\",\"\x96\xBC\",\"\x83~\x83h\x83\x8B "
         "\x83l\x81[\x83\x80\",\"\x90\xA9\",\"\x8Ch\x8F\xCC\",\"\x89\xEF\x8E\xD0\x96\xBC\",\"\x94\xD4\x92n "
         "(\x89\xEF\x8E\xD0)\",\"\x8Es\x92\xAC\x91\xBA (\x89\xEF\x8E\xD0)\",\"\x93s\x93\xB9\x95{\x8C\xA7 "
         "(\x89\xEF\x8E\xD0)\",\"\x97X\x95\xD6\x94\xD4\x8D\x86 (\x89\xEF\x8E\xD0)\",\"\x8D\x91 "
         "(\x89\xEF\x8E\xD0)/\x92n\x88\xE6\",\"\x94\xD4\x92n (\x8E\xA9\x91\xEE)\",\"\x8FZ\x8F\x8A 2 "
         "(\x8E\xA9\x91\xEE)\",\"\x8Es\x92\xAC\x91\xBA (\x8E\xA9\x91\xEE)\",\"\x93s\x93\xB9\x95{\x8C\xA7 "
         "(\x8E\xA9\x91\xEE)\",\"\x97X\x95\xD6\x94\xD4\x8D\x86 (\x8E\xA9\x91\xEE)\",\"\x89\xEF\x8E\xD0\x93"
         "d\x98"
         "b\",\"\x89\xEF\x8E\xD0 FAX\",\"\x8E\xA9\x91\xEE\x93"
         "d\x98"
         "b\",\"\x8Cg\x91\xD1\x93"
         "d\x98"
         "b\",\"\x93"
         "d\x8Eq\x83\x81\x81[\x83\x8B \x83"
         "A\x83h\x83\x8C\x83X\",\"\x93"
         "d\x8Eq\x83\x81\x81[\x83\x8B\x82\xCC\x8E\xED\x97\xDE\",\"\x93"
         "d\x8Eq\x83\x81\x81[\x83\x8B\x95\\\x8E\xA6\x96\xBC\",\"\x93"
         "d\x8Eq\x83\x81\x81[\x83\x8B 2 \x83"
         "A\x83h\x83\x8C\x83X\"\r\n"
         "\"\",\"\x91\xBE\x98Y\",\"\",\"\x8ER\x93"
         "c\",\"\",\"\x8ER\x93"
         "c\x8F\xA4\x8E\x96\",\"\x8A\xDB\x82\xCC\x93\xE0"
         "1-1\",\"\x90\xE7\x91\xE3\x93"
         "c\x8B\xE6\",\"\x93\x8C\x8B\x9E\x93s\",\"100-0005\",\"\x93\xFA\x96{\",\"\x96{\x92\xAC"
         "2-2\",\"\x83"
         "A\x83p\x81[\x83g101\",\"\x89\xA1\x95l\x8Es\",\"\x90_\x93\xDE\x90\xEC\x8C\xA7\",\"231-0005\",\"03-1111\",\"03-"
         "2222\",\"045-3333\",\"090-4444\",\"taro@x.jp\",\"SMTP\",\"\x8ER\x93"
         "c\x91\xBE\x98Y (taro@x.jp)\",\"yamada@y.jp\"\r\n",
         {Texts({{P::FullName, "太郎 山田"},
                 {P::FileAs, "山田, 太郎"},
                 {P::Email1Address, "taro@x.jp"},
                 {P::Email1DisplayName, "山田太郎 (taro@x.jp)"},
                 {P::Email2Address, "yamada@y.jp"},
                 {P::Email2DisplayName, "太郎 山田 (yamada@y.jp)"},
                 {P::HomeAddress, "本町2-2\r\nアパート101\r\n横浜市, 神奈川県  231-0005"},
                 {P::BusinessAddress, "丸の内1-1\r\n千代田区, 東京都  100-0005\r\n日本"},
                 {P::HomeTelephoneNumber, "045-3333"},
                 {P::MobileTelephoneNumber, "090-4444"},
                 {P::BusinessTelephoneNumber, "03-1111"},
                 {P::BusinessFaxNumber, "03-2222"}})},
         true},
        {"Outlook in Simplified Chinese, in GBK",
         "\"\xD3\xA2\xCE\xC4\xB3\xC6\xCE\xBD\",\"\xC3\xFB\",\"\xD6\xD0\xBC\xE4\xC3\xFB\",\"\xD0\xD5\","
         "\"\xD6\xD0\xCE\xC4\xB3\xC6\xCE\xBD\",\"\xB5\xA5\xCE\xBB\",\"\xB2\xBF\xC3\xC5\",\"\xD6\xB0\xCE\xF1\","
         "\"\xC9\xCC\xCE\xF1\xB5\xD8\xD6\xB7 \xBD\xD6\xB5\xC0\",\"\xC9\xCC\xCE\xF1\xB5\xD8\xD6\xB7 "
         "\xCA\xD0/\xCF\xD8\",\"\xC9\xCC\xCE\xF1\xB5\xD8\xD6\xB7 "
         "\xCA\xA1/\xCA\xD0/\xD7\xD4\xD6\xCE\xC7\xF8\",\"\xC9\xCC\xCE\xF1\xB5\xD8\xD6\xB7 "
         "\xD3\xCA\xD5\xFE\xB1\xE0\xC2\xEB\",\"\xC9\xCC\xCE\xF1\xB5\xD8\xD6\xB7 "
         "\xB9\xFA\xBC\xD2/\xB5\xD8\xC7\xF8\",\"\xD7\xA1\xD5\xAC\xB5\xD8\xD6\xB7 "
         "\xBD\xD6\xB5\xC0\",\"\xD7\xA1\xD5\xAC\xB5\xD8\xD6\xB7 "
         "\xCA\xD0/"
         "\xCF\xD8\",\"\xC9\xCC\xCE\xF1\xB4\xAB\xD5\xE6\",\"\xC9\xCC\xCE\xF1\xB5\xE7\xBB\xB0\","
         "\"\xD7\xA1\xD5\xAC\xB5\xE7\xBB\xB0\",\"\xD2\xC6\xB6\xAF\xB5\xE7\xBB\xB0\","
         "\"\xB5\xE7\xD7\xD3\xD3\xCA\xBC\xFE\xB5\xD8\xD6\xB7\",\"\xB5\xE7\xD7\xD3\xD3\xCA\xBC\xFE\xC0\xE0\xD0\xCD\","
         "\"\xB5\xE7\xD7\xD3\xD3\xCA\xBC\xFE\xCF\xD4\xCA\xBE\xC3\xFB\xB3\xC6\",\"\xB5\xE7\xD7\xD3\xD3\xCA\xBC\xFE 2 "
         "\xB5\xD8\xD6\xB7\"\r\n"
         "\"\",\"\xD0\xA1\xC3\xF7\",\"\",\"\xCD\xF5\",\"\",\"\xD0\xC7\xD0\xC7\xB9\xAB\xCB\xBE\",\"\",\"\","
         "\"\xB3\xA4\xB0\xB2\xBD\xD6"
         "1\xBA\xC5\",\"\xB1\xB1\xBE\xA9\",\"\xB1\xB1\xBE\xA9\xCA\xD0\",\"100000\",\"\xD6\xD0\xB9\xFA\","
         "\"\xC8\xCB\xC3\xF1\xC2\xB7"
         "2\xBA\xC5\",\"\xC9\xCF\xBA\xA3\",\"010 5\",\"010 1\",\"021 1\",\"139 "
         "1\",\"w@x.cn\",\"SMTP\",\"\xCD\xF5\xD0\xA1\xC3\xF7 (w@x.cn)\",\"wxm@y.cn\"\r\n",
         {Texts({{P::FullName, "小明 王"},
                 {P::FileAs, "王, 小明"},
                 {P::Email1Address, "w@x.cn"},
                 {P::Email1DisplayName, "王小明 (w@x.cn)"},
                 {P::Email2Address, "wxm@y.cn"},
                 {P::Email2DisplayName, "小明 王 (wxm@y.cn)"},
                 {P::HomeAddress, "人民路2号\r\n上海"},
                 {P::BusinessAddress, "长安街1号\r\n北京, 北京市  100000\r\n中国"},
                 {P::HomeTelephoneNumber, "021 1"},
                 {P::MobileTelephoneNumber, "139 1"},
                 {P::BusinessTelephoneNumber, "010 1"},
                 {P::BusinessFaxNumber, "010 5"}})},
         true},
        {"Outlook in Traditional Chinese, in Big5",
         "\"\xC0Y\xBB\xCE\",\"\xA6W\xA6r\",\"\xA4\xA4\xB6\xA1\xA6W\",\"\xA9m\xA4\xF3\",\"\xBA\xD9\xBF\xD7\","
         "\"\xA4\xBD\xA5q\",\"\xB3\xA1\xAA\xF9\",\"\xC2\xBE\xBA\xD9\",\"\xB0\xD3\xB0\xC8 - "
         "\xB5\xF3\",\"\xB0\xD3\xB0\xC8 - \xA5\xAB/\xC2\xED\",\"\xB0\xD3\xB0\xC8 - "
         "\xBF\xA4/\xA5\xAB\",\"\xB0\xD3\xB0\xC8 - \xB6l\xBB\xBC\xB0\xCF\xB8\xB9\",\"\xB0\xD3\xB0\xC8 - \xB0\xEA\xAE"
         "a/\xA6"
         "a\xB0\xCF\",\"\xA6\xED\xAE"
         "a - \xB5\xF3\",\"\xA6\xED\xAE"
         "a - \xA5\xAB/\xC2\xED\",\"\xB0\xD3\xB0\xC8\xB6\xC7\xAFu\",\"\xB0\xD3\xB0\xC8\xB9q\xB8\xDC\",\"\xA6\xED\xAE"
         "a\xB9q\xB8\xDC\",\"\xA6\xE6\xB0\xCA\xB9q\xB8\xDC\",\"\xB9q\xA4l\xB6l\xA5\xF3\xA6"
         "a\xA7}\",\"\xB9q\xA4l\xB6l\xA5\xF3\xC3\xFE\xAB\xAC\","
         "\"\xB9q\xA4l\xB6l\xA5\xF3\xC5\xE3\xA5\xDC\xA6W\xBA\xD9\",\"\xB9q\xA4l\xB6l\xA5\xF3 2 \xA6"
         "a\xA7}\"\r\n"
         "\"\",\"\xA4j\xA6P\",\"\",\"\xB3\xAF\",\"\",\"\xA4j\xA6P\xA4\xBD\xA5q\",\"\",\"\",\"\xA4\xA4\xA4s\xA5_\xB8\xF4"
         "1\xB8\xB9\",\"\xA5x\xA5_\xA5\xAB\",\"\xA5x\xA5_\",\"104\",\"\xA5x\xC6W\",\"\xA5\xC1\xA5\xCD\xB8\xF4"
         "2\xB8\xB9\",\"\xA5x\xA4\xA4\xA5\xAB\",\"02 5\",\"02 1\",\"04 1\",\"0912 "
         "1\",\"c@x.tw\",\"SMTP\",\"\xB3\xAF\xA4j\xA6P (c@x.tw)\",\"cdt@y.tw\"\r\n",
         {Texts({{P::FullName, "大同 陳"},
                 {P::FileAs, "陳, 大同"},
                 {P::Email1Address, "c@x.tw"},
                 {P::Email1DisplayName, "陳大同 (c@x.tw)"},
                 {P::Email2Address, "cdt@y.tw"},
                 {P::Email2DisplayName, "大同 陳 (cdt@y.tw)"},
                 {P::HomeAddress, "民生路2號\r\n台中市"},
                 {P::BusinessAddress, "中山北路1號\r\n台北市, 台北  104\r\n台灣"},
                 {P::HomeTelephoneNumber, "04 1"},
                 {P::MobileTelephoneNumber, "0912 1"},
                 {P::BusinessTelephoneNumber, "02 1"},
                 {P::BusinessFaxNumber, "02 5"}})},
         true},
        {"Outlook in Chinese",
         "名字,姓氏,电子邮件地址,手机,家庭城市\n小明,王,w@x.cn,139,北京\n",
         {Texts({{P::FullName, "小明 王"},
                 {P::FileAs, "王, 小明"},
                 {P::Email1Address, "w@x.cn"},
                 {P::Email1DisplayName, "小明 王 (w@x.cn)"},
                 {P::HomeAddress, "北京"},
                 {P::MobileTelephoneNumber, "139"}})}},
        {"a web-mail service with one-word names",
         "\"First\",\"Middle\",\"Last\",\"Nickname\",\"Email\",\"Home\",\"Work\",\"Mobile\",\"Pager\",\"Home ZIP\"\n"
         "\"Kay\",\"\",\"Dee\",\"kd\",\"kay@y.example\",\"1\",\"2\",\"3\",\"4\",\"LS1\"\n",
         {Texts({{P::FullName, "Kay Dee"},
                 {P::FileAs, "Dee, Kay"},
                 {P::Email1Address, "kay@y.example"},
                 {P::Email1DisplayName, "Kay Dee (kay@y.example)"},
                 {P::HomeAddress, "LS1"},
                 {P::HomeTelephoneNumber, "1"},
                 {P::MobileTelephoneNumber, "3"},
                 {P::BusinessTelephoneNumber, "2"}})}},
        {"a network's connections, with notes before the header",
         "Notes:\n\"When exporting your connection data, you may notice that some of the email addresses are "
         "missing.\"\n\nFirst Name,Last Name,URL,Email Address,Company,Position,Connected On\n"
         "Ann,Lee,https://www.example.com/in/ann,ann@x.example,ACME,Engineer,01 Jan 2024\n"
         "Bo,Ray,https://www.example.com/in/bo,,,,02 Jan 2024\n",
         {Texts({{P::FullName, "Ann Lee"},
                 {P::FileAs, "Lee, Ann"},
                 {P::Email1Address, "ann@x.example"},
                 {P::Email1DisplayName, "Ann Lee (ann@x.example)"}}),
          Texts({{P::FullName, "Bo Ray"}, {P::FileAs, "Ray, Bo"}})}},
        // A phone of no usual kind takes the free home slot.
        {"a web-mail service's export, with countries but no regions",
         "Title,First Name,Middle Name,Last Name,Suffix,Given Name Yomi,Family Name Yomi,Home Street,Home City,Home "
         "State,Home Postal Code,Home Country,Company,Department,Job Title,Office Location,Business Street,Business "
         "City,Business State,Business Postal Code,Business Country,Other Street,Other City,Other State,Other Postal "
         "Code,Other Country,Assistant's Phone,Business Fax,Business Phone,Business Phone 2,Callback,Car Phone,Company "
         "Main Phone,Home Fax,Home Phone,Home Phone 2,ISDN,Mobile Phone,Other Fax,Other Phone,Pager,Primary "
         "Phone,Radio Phone,TTY/TDD Phone,Telex,Anniversary,Birthday,E-mail Address,E-mail Type,E-mail 2 "
         "Address,E-mail 2 Type,E-mail 3 Address,E-mail 3 Type,Notes,Spouse,Web Page\r\n"
         ",Ann,,Lee,,,,,Leeds,,,UK,,,,,,Cork,,,Ireland,,,,,,,,,,,,,,,,,071,,017,,,,,,,,ann@x.example,SMTP,ann@y."
         "example,SMTP,,,,,\r\n",
         {Texts({{P::FullName, "Ann Lee"},
                 {P::FileAs, "Lee, Ann"},
                 {P::Email1Address, "ann@x.example"},
                 {P::Email1DisplayName, "Ann Lee (ann@x.example)"},
                 {P::Email2Address, "ann@y.example"},
                 {P::Email2DisplayName, "Ann Lee (ann@y.example)"},
                 {P::HomeAddress, "Leeds\r\nUK"},
                 {P::BusinessAddress, "Cork\r\nIreland"},
                 {P::HomeTelephoneNumber, "017"},
                 {P::MobileTelephoneNumber, "071"}})}},
        {"a system address book's export, unquoted",
         "First Name,Last Name,Middle Name,Name,Nickname,E-mail Address,Home Street,Home City,Home Postal Code,Home "
         "State,Home Country/Region,Home Phone,Home Fax,Mobile Phone,Personal Web Page,Business Street,Business "
         "City,Business Postal Code,Business State,Business Country/Region,Business Web Page,Business Phone,Business "
         "Fax,Pager,Company,Job Title,Department,Office Location,Notes\r\n"
         "Bo,Ray,,Bo Ray,,bo@x.example,1 High St,York,YO1,,UK,011,,072,,,,,,,,013,,,,,,,\r\n",
         {Texts({{P::FullName, "Bo Ray"},
                 {P::FileAs, "Ray, Bo"},
                 {P::Email1Address, "bo@x.example"},
                 {P::Email1DisplayName, "Bo Ray (bo@x.example)"},
                 {P::HomeAddress, "1 High St\r\nYork  YO1\r\nUK"},
                 {P::HomeTelephoneNumber, "011"},
                 {P::MobileTelephoneNumber, "072"},
                 {P::BusinessTelephoneNumber, "013"}})}},
        {"a desktop address book with addresses in parts",
         "\"Formatted Name\",\"Family Name\",\"Given Name\",\"Email Address\",\"Home Address Street\",\"Home Address "
         "Locality\",\"Home Address Region\",\"Home Address Postal Code\",\"Home Address Country\",\"Business Address "
         "Street\",\"Business Address Locality\"\n"
         "\"Ann Lee\",\"Lee\",\"Ann\",\"ann@x.example\",\"12 Mill Road\",\"Springfield\",\"IL\",\"62701\",\"USA\","
         "\"4 Quay\",\"Cork\"\n",
         {Texts({{P::FullName, "Ann Lee"},
                 {P::FileAs, "Lee, Ann"},
                 {P::Email1Address, "ann@x.example"},
                 {P::Email1DisplayName, "Ann Lee (ann@x.example)"},
                 {P::HomeAddress, "12 Mill Road\r\nSpringfield, IL  62701\r\nUSA"},
                 {P::BusinessAddress, "4 Quay\r\nCork"}})}},
    };
}

// Each layout is recognised, its character set is told, and its rows are read and compared. The
// web-mail layouts add rules about order and number: of the addresses labelled "Work" and "* Home"
// the starred one becomes the first, although its columns come second. Of the four addresses
// parted by ":::" in one cell, the first three fill the three e-mail slots and the fourth is
// dropped. Of two mobile numbers in one cell, the first is kept.
TEST(Csv, LayoutsGiveTheContactProperties) {
#ifdef _WIN32
    // The Windows build tells only Windows-1252 from the rest.
    constexpr bool kTellsSets = false;
#else
    // The layouts in other sets run here as well, so a change to charset detection shows its
    // effect on them in this build and not in a Windows test run.
    constexpr bool kTellsSets = true;
#endif
    // The loop keeps the returned vector alive, so the reference stays valid throughout. Several
    // layouts turn on where a phone goes that has no property of its own: it takes a home or
    // business slot that is still free. The French pager 06 9 becomes the business number, as 01 1
    // already holds the home slot; the Russian pager 999 becomes the home number, as that cell is
    // empty. In the first layout both slots are taken, so the pager 07 7 is dropped.
    for (const Layout& layout : Layouts()) {
        // Passed over without a message, so a Windows run succeeds with these layouts unread.
        // Those in UTF-8 and Windows-1252 run on each platform.
        if (layout.MultiByteOrCyrillic && !kTellsSets)
            continue;
        // Without this a failure would give a row number but not the file it belongs to.
        SCOPED_TRACE(layout.Name);
        // Takes the raw bytes with no character set named, so headers in Shift-JIS or Windows-1251
        // must be recognised from the bytes alone. A failure here is noted and the reading below
        // still goes on, which helps to tell trouble in recognition from trouble in reading.
        EXPECT_TRUE(LooksLikeCsvContacts(layout.Text));
        // As the store reads files: an 8-bit set other than Windows-1252 is told from the bytes.
        ReadResult result = ReadAll<CsvContactReader>(layout.Text, CharsetOfHead(layout.Text).Name);
        // When the header is not known, ReadAll returns at once with no cards, and this says so
        // more clearly than a wrong count would. The header need not be the first line: in the
        // layout of a network's connections a note and a blank line stand before it, and the
        // reader has to get past them. ASSERT leaves the whole test, so the layouts after a
        // failing one are not tried.
        ASSERT_TRUE(result.HeaderKnown);
        // The loop below runs over the cards but also indexes Expected, so one card too many would
        // read past its end. Damaged rows are not among the cards; a good row wrongly taken for
        // damaged therefore shows up here as a count that is too low.
        ASSERT_EQ(result.Cards.size(), layout.Expected.size());
        // Both sides become text with one line for each non-empty property, so a mismatch prints
        // names and values. A value that should not be there appears as an extra line. CR and LF
        // are written out as \r and \n, which makes a wrong line end visible: Zoë's second address
        // has a formatted cell with a bare line feed and must come out as "Unit 4\r\nDocklands".
        // Her first has a formatted cell and parts, and the parts win, adding T12 and Ireland.
        for (std::size_t i = 0; i < result.Cards.size(); ++i)
            EXPECT_EQ(Describe(result.Cards[i]), Describe(layout.Expected[i])) << "row " << i;
    }
}

// One and the same row in five encodings. Unlike the test of the layouts, this one gives the
// reader no character set, so the reader has to tell each encoding from the bytes by itself, and
// no case is left out on Windows.
TEST(Csv, EncodingsOfTheWholeFile) {
    // The accented letters are what tells the encodings apart: é is C3 A9 in UTF-8, the single
    // byte E9 in Windows-1252 and E9 00 in UTF-16LE. With plain ASCII names the UTF-8 and the
    // Windows-1252 file would be the same bytes, and a wrong choice between them would go unseen.
    const std::string utf8 = "First Name,Last Name,E-mail Address\r\nRenée,Müller-Lüdenscheidt,r@x\r\n";
    // Four of the files are made from the text above, but the Windows-1252 one is written out, so
    // a change to the names has to be made in both places. Its literal is cut after \xE9 and after
    // the second \xFC, where a hex digit follows; "M\xFCller" needs no cut, as l is not one. The
    // flags of Utf16Bytes are little-endian and byte-order mark, in this order.
    const std::vector<std::pair<const char*, std::string>> files = {
        {"UTF-8", utf8},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + utf8},
        {"UTF-16LE with a byte-order mark", Utf16Bytes(utf8, true, true)},
        {"UTF-16LE without one", Utf16Bytes(utf8, true, false)},
        {"Windows-1252", "First Name,Last Name,E-mail Address\r\nRen\xE9"
                         "e,M\xFCller-L\xFC"
                         "denscheidt,r@x\r\n"},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        // Must hold for UTF-16 as well, even without a mark. There F is stored as 46 00, with a
        // zero byte after each ASCII character, so a search for the header names as 8-bit text
        // would find nothing.
        EXPECT_TRUE(LooksLikeCsvContacts(bytes));
        // The second argument is left at its default, an empty name. HeaderKnown is not looked at
        // afterwards, because an unknown header leaves the cards empty and the count below catches
        // that.
        ReadResult result = ReadAll<CsvContactReader>(bytes);
        // Has to stop the test on a wrong count, since the lines below use the first card without
        // asking whether it exists.
        ASSERT_EQ(result.Cards.size(), 1u);
        // The index is the value of a ContactProperty: 0 is the full name and 1 is file-as.
        // Reordering that enumeration would break these two lines and the check of "Four" in the
        // test of damaged rows, while the layouts, which name their properties, would follow the
        // change.
        EXPECT_EQ(Utf16ToUtf8(result.Cards[0][0]), "Renée Müller-Lüdenscheidt");
        // The hyphen does not split the last name: all of "Müller-Lüdenscheidt" goes before the
        // comma.
        EXPECT_EQ(Utf16ToUtf8(result.Cards[0][1]), "Müller-Lüdenscheidt, Renée");
    }
}

// A row that cannot be read gives a "damaged" result in its own place, and reading goes on with
// the next line. One bad row thus costs one contact and not the rest of the file.
TEST(Csv, DamagedRowsAreLeftOutAndTheRestRead) {
    // The header has two columns. One is a plain good row. Two has text after its closing quote,
    // which makes it damaged. Three has a third cell with text in it, for which there is no
    // column, so it is damaged as well. Four also has surplus cells, but they are empty, and it is
    // accepted. The blank line gives no result. Five opens a quote that is never closed, so its
    // cell runs on to the end of the file and the row is damaged.
    ReadResult result = ReadAll<CsvContactReader>("First Name,E-mail Address\n"
                                                  "One,one@x\n"
                                                  "Two,\"two@x\"junk\n"
                                                  "Three,three@x,surplus\n"
                                                  "Four,four@x,,\n"
                                                  "\n"
                                                  "Five,\"five@x\n");
    // Six lines come after the header and give five results, as the blank line counts neither as a
    // row nor as damaged. The last entry matters most for a change to the quote handling: an open
    // quote at the end of the file must be reported and not quietly dropped, and the reader must
    // still reach its end after it.
    EXPECT_EQ(result.Sequence, (std::vector<std::string>{"row", "damaged", "damaged", "row", "damaged"}));
    // The two entries called "row" above are the ones with a card; the damaged results add none.
    ASSERT_EQ(result.Cards.size(), 2u);
    // Cards are numbered without the damaged rows, so index 1 is Four, the fourth line below the
    // header. It also shows that the empty surplus cells did not disturb the name.
    EXPECT_EQ(result.Cards[1][0], u"Four");
}

// Calls the small decisions behind the reader directly: which character parts the cells, what a
// single header cell means, and whether a text is a contact table at all. An error in one of them
// is easier to place here than in a whole layout.
TEST(Csv, SeparatorAndHeaderRecognition) {
    // Separators inside quotes must not count. This line has two semicolons outside the quotes and
    // two commas inside, so counting them all would end in a tie.
    EXPECT_EQ(DetectSeparator("First Name;Last Name;\"a,b,c\"\n"), ';');
    // The reverse case: one comma between the cells and one semicolon within a quoted cell, so the
    // comma has to win.
    EXPECT_EQ(DetectSeparator("\"First Name\",\"Last; Name\"\n"), ',');
    // A tab is the third separator that is recognised. The spaces inside the header names do not
    // compete with it.
    EXPECT_EQ(DetectSeparator("First Name\tLast Name\n"), '\t');
    // With a single column there is no separator to find, and the comma is the default.
    EXPECT_EQ(DetectSeparator("Name\n"), ',');
    // Filled through the reference when a header is recognised. It starts out zeroed, so the check
    // of the field below does not read an unset value.
    CsvColumn column{};
    // Spaces around the header and the case of its letters make no difference, and the number
    // inside it does not keep it from being recognised.
    EXPECT_TRUE(RecogniseCsvHeader(" e-mail 2 - VALUE ", column));
    // Only the kind of the column is compared here; that a second address ends up in the second
    // slot is seen in the layouts.
    EXPECT_EQ(column.Field, CsvField::EmailAddress);
    // A familiar beginning is not enough: the part after the dash has to be known too, or the
    // column is refused.
    EXPECT_FALSE(RecogniseCsvHeader("E-mail 2 - Colour", column));
    // Where the number belongs, a letter does not pass for one, although the words before and
    // after it are right.
    EXPECT_FALSE(RecogniseCsvHeader("Phone x - Value", column));
    // A well-formed table with three columns, none of which has to do with contacts, must be
    // refused. The test of the store uses the same table and expects an error that names these
    // columns.
    EXPECT_FALSE(LooksLikeCsvContacts("Date,Amount,Payee\n2024-01-01,5,Shop\n"));
    // Text of length zero has no header line to look at; the answer is false.
    EXPECT_FALSE(LooksLikeCsvContacts(""));
}

} // namespace
