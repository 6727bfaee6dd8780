#include "UiForm.h"
#include "UiXml.h"

#include "wizard/win32/ContactExistsDlgTable.h"
#include "wizard/win32/Unit1Table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace {

// A frame like the main window's: a fixed band, a stretching stack of pages and a fixed
// bar, inside margins and with spacing, so every term of the box layout shows.
constexpr char kFrame[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>TFrame</class>
 <widget class="QDialog" name="TFrame">
  <property name="geometry"><rect><x>0</x><y>0</y><width>200</width><height>300</height></rect></property>
  <property name="windowTitle"><string>Caf&#233; &amp; &quot;bar&quot;</string></property>
  <layout class="QVBoxLayout" name="l">
   <property name="spacing"><number>2</number></property>
   <property name="leftMargin"><number>5</number></property>
   <property name="topMargin"><number>4</number></property>
   <property name="rightMargin"><number>5</number></property>
   <property name="bottomMargin"><number>6</number></property>
   <item><widget class="QWidget" name="band">
     <property name="minimumSize"><size><width>0</width><height>30</height></size></property>
     <property name="maximumSize"><size><width>16777215</width><height>30</height></size></property>
     <widget class="ns::TLabel" name="title">
      <property name="geometry"><rect><x>3</x><y>7</y><width>50</width><height>13</height></rect></property>
      <property name="text"><string>a&lt;b</string></property>
      <property name="visible"><bool>false</bool></property>
     </widget>
   </widget></item>
   <item><widget class="QStackedWidget" name="pages">
     <widget class="QWidget" name="p0"/>
     <widget class="QWidget" name="p1">
      <widget class="QCheckBox" name="box">
       <property name="geometry"><rect><x>10</x><y>20</y><width>30</width><height>17</height></rect></property>
       <property name="checked"><bool>true</bool></property>
      </widget>
     </widget>
   </widget></item>
   <item><widget class="QWidget" name="bar">
     <property name="minimumSize"><size><width>0</width><height>40</height></size></property>
     <property name="maximumSize"><size><width>16777215</width><height>40</height></size></property>
   </widget></item>
  </layout>
 </widget>
 <customwidgets><customwidget><class>ns::TLabel</class><extends>QLabel</extends></customwidget></customwidgets>
 <tabstops><tabstop>box</tabstop></tabstops>
</ui>)";

const uigen::ControlRow& Row(const uigen::Form& form, const std::string& name) {
    for (const uigen::ControlRow& row : form.Controls)
        if (row.Name == name)
            return row;
    throw std::out_of_range(name);
}

TEST(Uigen, ResolvesBoxLayoutsAndPlacesPageControlsOnTheirPage) {
    const uigen::Form form = uigen::ReadForm(kFrame);
    EXPECT_EQ(form.Caption, "Caf\xC3\xA9 & \"bar\"");
    struct Expected {
        const char* Name;
        int X, Y, Width, Height, Page;
        bool Stretch;
    };
    // Inner height 300 - 4 - 6 = 290; the pages get 290 - 30 - 40 - 2 * 2 = 216.
    for (const Expected& e : {Expected{"band", 5, 4, 190, 30, -1, false}, Expected{"title", 8, 11, 50, 13, -1, false},
                              Expected{"pages", 5, 36, 190, 216, -1, true}, Expected{"p1", 0, 0, 190, 216, 1, false},
                              Expected{"box", 10, 20, 30, 17, 1, false}, Expected{"bar", 5, 254, 190, 40, -1, false}}) {
        SCOPED_TRACE(e.Name);
        const uigen::ControlRow& row = Row(form, e.Name);
        EXPECT_EQ(row.X, e.X);
        EXPECT_EQ(row.Y, e.Y);
        EXPECT_EQ(row.Width, e.Width);
        EXPECT_EQ(row.Height, e.Height);
        EXPECT_EQ(row.Page, e.Page);
        EXPECT_EQ(row.Stretch, e.Stretch);
    }
    const uigen::ControlRow& title = Row(form, "title");
    EXPECT_EQ(title.Class, "TLabel");
    EXPECT_EQ(title.Base, "QLabel");
    EXPECT_EQ(title.Parent, "band");
    EXPECT_EQ(title.Text, "a<b");
    EXPECT_EQ(title.Visible, 0);
    EXPECT_EQ(Row(form, "box").Checked, 1);
    EXPECT_EQ(Row(form, "box").TabOrder, 0);
    EXPECT_EQ(title.TabOrder, -1);
    EXPECT_TRUE(Row(form, "band").Container);
}

TEST(Uigen, RejectsBrokenFilesWithTheFault) {
    struct Case {
        const char* Text;
        const char* Message;
    };
    for (const Case& c : {
             Case{"", "no root element at offset 0"},
             Case{"<ui><widget></ui>", "mismatched end tag for <widget> at offset 16"},
             Case{"<ui>&nbsp;</ui>", "unknown entity &nbsp; at offset 4"},
             Case{"<ui a=b/>", "quoted value expected at offset 6"},
             Case{"<form/>", "not a .ui file: the root element is <form>"},
             Case{"<ui><widget class=\"QDialog\" name=\"f\"/></ui>", "the form has no geometry"},
         }) {
        SCOPED_TRACE(c.Text);
        try {
            uigen::ReadForm(c.Text);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.Message);
        }
    }
}

TEST(Uigen, WritesTextsThatTheCompilerReadsBackUnchanged) {
    uigen::Form form;
    form.Class = "F";
    uigen::ControlRow row;
    row.Class = row.Base = "QLabel";
    row.Name = "l";
    row.HasText = true;
    row.Text = "\xC3\xA9"
               "1 \"q\" \\ \n";
    form.Controls.push_back(row);
    const std::string table = uigen::WriteTable(form, "kF", "f.ui");
    // A hex escape would swallow the digit after it: the literal is split there.
    EXPECT_NE(table.find(R"("\xC3\xA9" "1 \"q\" \\ \n")"), std::string::npos) << table;
}

// The tables the build wrote from the real forms.
TEST(Uigen, MainFormTableMatchesTheDesignedFrame) {
    using wizard::win32::kTForm1;
    EXPECT_STREQ(kTForm1.Caption, "Outlook To Velmora contacts importer");
    EXPECT_EQ(kTForm1.Width, 427);
    EXPECT_EQ(kTForm1.Height, 355);
    EXPECT_STREQ(kTForm1.FontFamily, "Microsoft Sans Serif");
    EXPECT_EQ(kTForm1.PointSize, 8);
    const auto* pages = kTForm1.Find("PageControl1");
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->Y, 57);
    EXPECT_EQ(pages->Height, 255);
    const auto* next = kTForm1.Find("btnNext");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->X, 248);
    EXPECT_EQ(next->Y, 312 + 9);
    EXPECT_TRUE(next->Default);
    EXPECT_EQ(next->TabOrder, 2);
    const auto* append = kTForm1.Find("rdAppend");
    ASSERT_NE(append, nullptr);
    EXPECT_EQ(append->Page, 1);
    EXPECT_EQ(append->Y, 96);
    EXPECT_EQ(kTForm1.Find("rdNew")->Checked, wizard::win32::Tri::True);
    EXPECT_EQ(kTForm1.Find("edtXMLFile")->Enabled, wizard::win32::Tri::False);
    EXPECT_EQ(kTForm1.Find("nothing"), nullptr);
    const auto* keep = wizard::win32::kTfrmContactExistsDlg.Find("cbKeepAnswer");
    ASSERT_NE(keep, nullptr);
    EXPECT_STREQ(keep->Text, "Apply for all");
    EXPECT_EQ(keep->TabOrder, 0);
}

} // namespace
