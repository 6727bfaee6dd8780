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

struct Layout {
    const char* Name;
    std::string Text;
    std::vector<ContactTexts> Expected;
};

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

TEST(Csv, LayoutsGiveTheContactProperties) {
    for (const Layout& layout : Layouts()) {
        SCOPED_TRACE(layout.Name);
        ReadResult result = ReadAll<CsvContactReader>(layout.Text);
        ASSERT_TRUE(result.HeaderKnown);
        ASSERT_EQ(result.Cards.size(), layout.Expected.size());
        for (std::size_t i = 0; i < result.Cards.size(); ++i)
            EXPECT_EQ(Describe(result.Cards[i]), Describe(layout.Expected[i])) << "row " << i;
    }
}

TEST(Csv, EncodingsOfTheWholeFile) {
    const std::string utf8 = "First Name,Last Name,E-mail Address\r\nRenée,Müller-Lüdenscheidt,r@x\r\n";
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
        EXPECT_TRUE(LooksLikeCsvContacts(bytes));
        ReadResult result = ReadAll<CsvContactReader>(bytes);
        ASSERT_EQ(result.Cards.size(), 1u);
        EXPECT_EQ(Utf16ToUtf8(result.Cards[0][0]), "Renée Müller-Lüdenscheidt");
        EXPECT_EQ(Utf16ToUtf8(result.Cards[0][1]), "Müller-Lüdenscheidt, Renée");
    }
}

TEST(Csv, DamagedRowsAreLeftOutAndTheRestRead) {
    ReadResult result = ReadAll<CsvContactReader>("First Name,E-mail Address\n"
                                                  "One,one@x\n"
                                                  "Two,\"two@x\"junk\n"
                                                  "Three,three@x,surplus\n"
                                                  "Four,four@x,,\n"
                                                  "\n"
                                                  "Five,\"five@x\n");
    EXPECT_EQ(result.Sequence, (std::vector<std::string>{"row", "damaged", "damaged", "row", "damaged"}));
    ASSERT_EQ(result.Cards.size(), 2u);
    EXPECT_EQ(result.Cards[1][0], u"Four");
}

TEST(Csv, SeparatorAndHeaderRecognition) {
    EXPECT_EQ(DetectSeparator("First Name;Last Name;\"a,b,c\"\n"), ';');
    EXPECT_EQ(DetectSeparator("\"First Name\",\"Last; Name\"\n"), ',');
    EXPECT_EQ(DetectSeparator("First Name\tLast Name\n"), '\t');
    EXPECT_EQ(DetectSeparator("Name\n"), ',');
    CsvColumn column{};
    EXPECT_TRUE(RecogniseCsvHeader(" e-mail 2 - VALUE ", column));
    EXPECT_EQ(column.Field, CsvField::EmailAddress);
    EXPECT_FALSE(RecogniseCsvHeader("E-mail 2 - Colour", column));
    EXPECT_FALSE(RecogniseCsvHeader("Phone x - Value", column));
    EXPECT_FALSE(LooksLikeCsvContacts("Date,Amount,Payee\n2024-01-01,5,Shop\n"));
    EXPECT_FALSE(LooksLikeCsvContacts(""));
}

} // namespace
