/*
 * Turns the XML of a Qt Designer form into a flat list of control rows and prints that list as a
 * C++ table. ReadForm parses the text and gives the tree to a Reader, whose constructor first
 * collects custom base classes and the tab order, because Widget looks up both for each row. The
 * Reader then walks the tree depth first: Children places widgets by their own geometry or hands a
 * layout to Layout, and both go through Widget, which appends a row and returns to Children for
 * what lies inside. WriteTable needs only the finished Form, not the XML.
 */
#include "UiForm.h"

#include "UiXml.h"

#include <map>
#include <optional>
#include <stdexcept>

namespace uigen {

namespace {

struct Rect {
    int X = 0, Y = 0, Width = 0, Height = 0;
};

// Accepts null so that callers can pass the result of Child straight in; what serves only to name
// the tag in the message. Text that stoi rejects or finds out of range ends as the same exception
// type as a missing element.
int Number(const XmlElement* e, const char* what) {
    if (e == nullptr)
        throw std::runtime_error(std::string("missing <") + what + ">");
    try {
        return std::stoi(e->Text);
    } catch (const std::exception&) {
        throw std::runtime_error(std::string("<") + what + "> is not a number: " + e->Text);
    }
}

// Looks at direct children only, so a property of a nested widget is not taken for this widget's
// own. The pointer belongs to the tree, and null means the form does not set the property.
const XmlElement* Property(const XmlElement& widget, std::string_view name) {
    for (const auto& child : widget.Children)
        if (child->Name == "property" && child->Attribute("name") == name)
            return child.get();
    return nullptr;
}

// An absent geometry is left for the caller to judge, since a widget inside a layout needs none. A
// geometry that is there must be complete, or this throws.
std::optional<Rect> Geometry(const XmlElement& widget) {
    const XmlElement* p = Property(widget, "geometry");
    if (p == nullptr)
        return std::nullopt;
    const XmlElement* r = p->Child("rect");
    if (r == nullptr)
        throw std::runtime_error("geometry without <rect> in " + widget.Attribute("name"));
    return Rect{Number(r->Child("x"), "x"), Number(r->Child("y"), "y"), Number(r->Child("width"), "width"),
                Number(r->Child("height"), "height")};
}

// Gives 1 for true, 0 for other text and -1 when nothing is set. Widget stores some results
// unchanged, so unset stays apart from false, and compares others with 1, which folds unset into
// false.
int Bool(const XmlElement& widget, std::string_view name) {
    const XmlElement* p = Property(widget, name);
    if (p == nullptr || p->Child("bool") == nullptr)
        return -1;
    return p->Child("bool")->Text == "true" ? 1 : 0;
}

// The height (vertical box) or width a layout item is fixed to; -1 when it stretches.
int FixedExtent(const XmlElement& widget, bool vertical) {
    const XmlElement* lo = Property(widget, "minimumSize");
    const XmlElement* hi = Property(widget, "maximumSize");
    if (lo == nullptr || hi == nullptr || lo->Child("size") == nullptr || hi->Child("size") == nullptr)
        return -1;
    // Only the axis the box runs along counts. With a minimum of 0 by 60 and a maximum of 500 by
    // 60, a vertical box gets 60, while a horizontal one compares 0 with 500 and gets -1.
    const char* key = vertical ? "height" : "width";
    const int a = Number(lo->Child("size")->Child(key), key);
    const int b = Number(hi->Child("size")->Child(key), key);
    return a == b ? a : -1;
}

// An absent margin or spacing counts as 0; no style default is filled in.
int LayoutNumber(const XmlElement& layout, std::string_view name) {
    const XmlElement* p = Property(layout, name);
    return p == nullptr ? 0 : Number(p->Child("number"), "number");
}

// Cuts after the last colon, so "a::B" becomes "B" and a plain name stays whole.
std::string Unqualified(const std::string& cls) {
    const std::size_t colon = cls.rfind(':');
    return colon == std::string::npos ? cls : cls.substr(colon + 1);
}

class Reader {
public:
    explicit Reader(const XmlElement& root) {
        // The key is the class name as written, namespace included, so lookups must use the name
        // before Unqualified shortens it. Entries lacking either part are skipped.
        if (const XmlElement* custom = root.Child("customwidgets"))
            for (const auto& w : custom->Children)
                if (w->Child("class") != nullptr && w->Child("extends") != nullptr)
                    extends_[w->Child("class")->Text] = w->Child("extends")->Text;
        // The right side is evaluated before the subscript inserts the name, so the first stop
        // gets 0 and the second 1.
        if (const XmlElement* stops = root.Child("tabstops"))
            for (const auto& stop : stops->Children)
                tabOrder_[stop->Text] = static_cast<int>(tabOrder_.size());
    }

    Form Read(const XmlElement& formWidget) {
        Form form;
        form.Class = formWidget.Attribute("name");
        // Only the size is kept. The form's own x and y are dropped because controls are measured
        // from its top left corner.
        const std::optional<Rect> g = Geometry(formWidget);
        if (!g)
            throw std::runtime_error("the form has no geometry");
        form.Width = g->Width;
        form.Height = g->Height;
        if (const XmlElement* title = Property(formWidget, "windowTitle"); title && title->Child("string"))
            form.Caption = title->Child("string")->Text;
        if (const XmlElement* font = Property(formWidget, "font"); font && font->Child("font")) {
            if (const XmlElement* family = font->Child("font")->Child("family"))
                form.FontFamily = family->Text;
            if (const XmlElement* size = font->Child("font")->Child("pointsize"))
                form.PointSize = Number(size, "pointsize");
        }
        // Controls directly on the form carry its Class as their parent, and page -1 marks them as
        // outside any stacked widget.
        Children(formWidget, form.Class, Rect{0, 0, form.Width, form.Height}, -1, form.Controls);
        return form;
    }

private:
    // A child's geometry is relative to its parent, so the parent's origin is added: a parent at
    // 20,30 with a child at 5,6 gives 25,36. The page number passes down unchanged until a stacked
    // widget numbers its own pages from 0.
    void Children(const XmlElement& parent, const std::string& parentName, const Rect& area, int page,
                  std::vector<ControlRow>& out) {
        const bool stacked = Base(parent.Attribute("class")) == "QStackedWidget";
        int pageIndex = 0;
        for (const auto& child : parent.Children) {
            if (child->Name == "widget") {
                if (stacked) {
                    // Where a page sits depends on the header band; its controls are
                    // placed relative to the page.
                    Widget(*child, parentName, Rect{0, 0, area.Width, area.Height}, pageIndex++, out);
                } else {
                    const std::optional<Rect> g = Geometry(*child);
                    if (!g)
                        throw std::runtime_error(child->Attribute("name") + " has neither geometry nor layout");
                    Widget(*child, parentName, Rect{area.X + g->X, area.Y + g->Y, g->Width, g->Height}, page, out);
                }
            } else if (child->Name == "layout") {
                // The layout gets the parent's whole area; its margins are taken off inside
                // Layout.
                Layout(*child, parentName, area, page, out);
            }
        }
    }

    void Layout(const XmlElement& layout, const std::string& parentName, const Rect& area, int page,
                std::vector<ControlRow>& out) {
        const std::string cls = layout.Attribute("class");
        if (cls != "QVBoxLayout" && cls != "QHBoxLayout")
            throw std::runtime_error("unsupported layout " + cls);
        const bool vertical = cls == "QVBoxLayout";
        const int left = LayoutNumber(layout, "leftMargin"), top = LayoutNumber(layout, "topMargin");
        const int right = LayoutNumber(layout, "rightMargin"), bottom = LayoutNumber(layout, "bottomMargin");
        const int spacing = LayoutNumber(layout, "spacing");
        std::vector<const XmlElement*> items;
        for (const auto& item : layout.Children)
            if (item->Name == "item") {
                if (item->Child("widget") == nullptr)
                    throw std::runtime_error("only widgets are supported as layout items");
                items.push_back(item->Child("widget"));
            }
        const int inner = vertical ? area.Height - top - bottom : area.Width - left - right;
        // A first pass sums the fixed extents and counts the stretching items, because a share can
        // be worked out only when all items are known.
        int fixed = 0, stretching = 0;
        for (const XmlElement* w : items) {
            const int e = FixedExtent(*w, vertical);
            e < 0 ? ++stretching : fixed += e;
        }
        // Take a vertical box at Y 0, 200 high, with margins of 10, spacing of 5 and items fixed
        // at 30, stretching, and fixed at 40. Here inner is 180 and spare is 180 - 70 - 10 = 100,
        // so the items start at 10, 45 and 150 and the last ends at 190. The cast keeps the
        // subtraction signed for an empty layout.
        const int spare = inner - fixed - spacing * (static_cast<int>(items.size()) - 1);
        int at = vertical ? area.Y + top : area.X + left;
        for (const XmlElement* w : items) {
            const int e = FixedExtent(*w, vertical);
            // Shares are whole pixels: a spare of 101 between two stretching items gives 50 each.
            const int extent = e >= 0 ? e : (stretching > 0 ? spare / stretching : 0);
            const Rect r = vertical ? Rect{area.X + left, at, area.Width - left - right, extent}
                                    : Rect{at, area.Y + top, extent, area.Height - top - bottom};
            // Widget appends the item's row and then those of its descendants, so the item's index
            // is noted beforehand. A reference could dangle once the vector grows.
            const std::size_t row = out.size();
            Widget(*w, parentName, r, page, out);
            out[row].Stretch = e < 0;
            at += extent + spacing;
        }
    }

    // Follows one step only; a class without an entry is its own base.
    std::string Base(const std::string& cls) const {
        const auto it = extends_.find(cls);
        return it == extends_.end() ? cls : it->second;
    }

    void Widget(const XmlElement& w, const std::string& parentName, const Rect& r, int page,
                std::vector<ControlRow>& out) {
        ControlRow row;
        row.Class = Unqualified(w.Attribute("class"));
        // Looked up with the full name, as extends_ is keyed by it, while Class above has lost its
        // namespace.
        row.Base = Base(w.Attribute("class"));
        row.Name = w.Attribute("name");
        row.Parent = parentName;
        row.Page = page;
        row.X = r.X;
        row.Y = r.Y;
        row.Width = r.Width;
        row.Height = r.Height;
        // HasText keeps an empty text apart from none: WriteTable prints "" for the first and
        // nullptr for the second.
        if (const XmlElement* text = Property(w, "text"); text && text->Child("string")) {
            row.HasText = true;
            row.Text = text->Child("string")->Text;
        }
        // The property named font wraps an inner <font> element. Parts it leaves out keep the
        // row's defaults.
        if (const XmlElement* font = Property(w, "font"); font && font->Child("font")) {
            const XmlElement& f = *font->Child("font");
            row.Bold = f.Child("bold") != nullptr && f.Child("bold")->Text == "true";
            if (f.Child("pointsize") != nullptr)
                row.PointSize = Number(f.Child("pointsize"), "pointsize");
            if (f.Child("family") != nullptr)
                row.FontFamily = f.Child("family")->Text;
        }
        row.Checked = Bool(w, "checked");
        row.Enabled = Bool(w, "enabled");
        row.Visible = Bool(w, "visible");
        row.WordWrap = Bool(w, "wordWrap") == 1;
        row.ReadOnly = Bool(w, "readOnly") == 1;
        row.Default = Bool(w, "default") == 1;
        row.BottomEdge = Bool(w, "bottomEdge") == 1;
        // The enum text may carry a scope before the value, so only its ending is compared.
        if (const XmlElement* wrap = Property(w, "lineWrapMode"); wrap && wrap->Child("enum"))
            row.NoLineWrap = wrap->Child("enum")->Text.ends_with("NoWrap");
        if (const auto it = tabOrder_.find(row.Name); it != tabOrder_.end())
            row.TabOrder = it->second;
        row.Container = w.Child("widget") != nullptr || w.Child("layout") != nullptr;
        // The row must be complete here, since the list receives a copy. Adding it before the
        // children puts a parent ahead of its descendants.
        out.push_back(row);
        Children(w, row.Name, r, page, out);
    }

    std::map<std::string, std::string> extends_;
    std::map<std::string, int> tabOrder_;
};

// Works on bytes, so UTF-8 text comes out as pure ASCII. The bytes C3 A9 65 become "\xC3\xA9" "e",
// two adjacent literals that join into one; without the split the e would be read as part of the
// escape.
std::string Quoted(const std::string& s) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "\"";
    bool afterEscape = false;
    for (const char ch : s) {
        // Unsigned, so that bytes from 0x80 up stay positive for the range test and for the index
        // into hex.
        const auto c = static_cast<unsigned char>(ch);
        const bool isHex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        // A hex escape swallows every hex digit after it, so the string is split there.
        if (afterEscape && isHex)
            out += "\" \"";
        afterEscape = false;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c >= 0x7F) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
            afterEscape = true;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

const char* TriText(int value) {
    // The sign is tested first because -1 would otherwise count as true.
    return value < 0 ? "Tri::Unset" : value ? "Tri::True" : "Tri::False";
}

const char* BoolText(bool value) {
    return value ? "true" : "false";
}

} // namespace

Form ReadForm(std::string_view uiText) {
    // The tree must live until Read returns, as the Reader walks it through plain pointers.
    const std::unique_ptr<XmlElement> root = ParseXml(uiText);
    if (root->Name != "ui")
        throw std::runtime_error("not a .ui file: the root element is <" + root->Name + ">");
    const XmlElement* formWidget = root->Child("widget");
    if (formWidget == nullptr)
        throw std::runtime_error("the .ui file holds no form");
    return Reader(*root).Read(*formWidget);
}

std::string WriteTable(const Form& form, std::string_view symbol, std::string_view source) {
    std::string out;
    out += "// Generated by uigen from " + std::string(source) + "; edit the .ui file, not this one.\n";
    out += "#pragma once\n\n#include \"wizard/win32/FormTable.h\"\n\nnamespace wizard::win32 {\n\n";
    // Both definitions use this name, and the array is printed first because the FormDef refers to
    // it.
    const std::string rows = std::string(symbol) + "Controls";
    out += "inline constexpr ControlDef " + rows + "[] = {\n";
    for (const ControlRow& c : form.Controls) {
        // The values are positional, so adding or moving one here calls for the same change in
        // ControlDef.
        out += "    {" + Quoted(c.Class) + ", " + Quoted(c.Base) + ", " + Quoted(c.Name) + ", " + Quoted(c.Parent) +
               ", " + std::to_string(c.Page) + ", " + std::to_string(c.X) + ", " + std::to_string(c.Y) + ", " +
               std::to_string(c.Width) + ", " + std::to_string(c.Height) + ", " +
               (c.HasText ? Quoted(c.Text) : std::string("nullptr")) + ", " + BoolText(c.Bold) + ", " +
               std::to_string(c.PointSize) + ", " + TriText(c.Checked) + ", " + TriText(c.Enabled) + ", " +
               TriText(c.Visible) + ", " + std::to_string(c.TabOrder) + ", " + BoolText(c.WordWrap) + ", " +
               BoolText(c.ReadOnly) + ", " + BoolText(c.Default) + ", " + BoolText(c.NoLineWrap) + ", " +
               BoolText(c.BottomEdge) + ", " + BoolText(c.Stretch) + ", " + BoolText(c.Container) + ", " +
               (c.FontFamily.empty() ? std::string("nullptr") : Quoted(c.FontFamily)) + "},\n";
    }
    out += "};\n\n";
    // The count comes from the same list the loop printed, so it matches the array.
    out += "inline constexpr FormDef " + std::string(symbol) + "{" + Quoted(form.Class) + ", " + Quoted(form.Caption) +
           ", " + Quoted(form.FontFamily) + ", " + std::to_string(form.PointSize) + ", " + std::to_string(form.Width) +
           ", " + std::to_string(form.Height) + ", " + rows + ", " + std::to_string(form.Controls.size()) + "};\n\n";
    out += "} // namespace wizard::win32\n";
    return out;
}

} // namespace uigen
