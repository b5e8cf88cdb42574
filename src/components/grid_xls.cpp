// Spreadsheet export: a BIFF8 workbook with one worksheet inside a compound file (OLE2).
#include <QHash>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cmath>

#include "components/grid_export.h"

namespace ui::grid {

namespace {

// ---- little-endian building blocks ----

struct Bytes {
    QByteArray b;
    void U8(quint8 v) { b.append(char(v)); }
    // The low byte goes first, and U32 builds on this, so the output is little-endian whatever the
    // host's byte order is.
    void U16(quint16 v) {
        U8(quint8(v & 0xff));
        U8(quint8(v >> 8));
    }
    void U32(quint32 v) {
        U16(quint16(v & 0xffff));
        U16(quint16(v >> 16));
    }
    void F64(double v) {
        char raw[8];
        qToLittleEndian(v, raw);
        b.append(raw, 8);
    }
    // Writes bare code units with neither count nor terminator; the caller writes the count. A
    // surrogate pair counts as two, which matches QString::size().
    void Utf16(const QString& s) {
        for (QChar c : s) U16(c.unicode());
    }
    int Size() const { return int(b.size()); }
};

// Limit for a record's body, its 4-byte header not counted. Biff::Record does not split a body, so
// StringTable::Write has to.
constexpr int kMaxRecord = 8224;

// A BIFF stream of records.
class Biff {
public:
    // The header takes 4 bytes, so Pos() read just before this call is the header's offset, and
    // the body starts at that offset plus 4. XlsOf relies on this to fill in the sheet's position.
    void Record(quint16 type, const QByteArray& body) {
        data_.U16(type);
        data_.U16(quint16(body.size()));
        data_.b.append(body);
    }
    void Record(quint16 type, const Bytes& body) { Record(type, body.b); }
    int Pos() const { return data_.Size(); }
    QByteArray& Data() { return data_.b; }

private:
    Bytes data_;
};

// ---- colours: the 56 entries of the default palette (indexes 8 to 63) ----

constexpr std::array<quint32, 56> kDefaultPalette = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

// Swaps the outer bytes and drops the top one: 0x00112233 becomes 0x332211. The palette compares
// colours in this form.
quint32 Rgb(ColorRef c) {  // 0xRRGGBB from red-in-the-lowest-byte
    return ((c & 0xff) << 16) | (c & 0xff00) | ((c >> 16) & 0xff);
}

// Gives each colour the sheet uses a palette entry: an equal default entry, else an entry
// taken over, else (when all 56 are taken) the nearest.
class Palette {
public:
    Palette() : rgb_(kDefaultPalette.begin(), kDefaultPalette.end()), fixed_(56, false) {
        fixed_[0] = fixed_[1] = true;  // black and white stay
    }
    void Use(quint32 rgb) {
        if (index_.contains(rgb)) return;
        // The first equal entry wins: 0x0000FF stands at positions 4 and 31 and gets index 12 (8 +
        // 4). Marking it fixed keeps Settle from overwriting it.
        for (int i = 0; i < 56; ++i)
            if (rgb_[size_t(i)] == rgb) {
                fixed_[size_t(i)] = true;
                index_.insert(rgb, quint16(8 + i));
                return;
            }
        pending_.push_back(rgb);
    }
    // After every Use: place the colours without an equal entry.
    void Settle() {
        // Entries are taken over from the end. The slot need not move up again, because the
        // entries above it are already fixed.
        int slot = 55;
        for (quint32 rgb : pending_) {
            while (slot >= 0 && fixed_[size_t(slot)]) --slot;
            if (slot < 0) {
                // By now all 56 entries are fixed, so the one chosen here can no longer change its
                // colour.
                index_.insert(rgb, Nearest(rgb));
                continue;
            }
            rgb_[size_t(slot)] = rgb;
            fixed_[size_t(slot)] = true;
            index_.insert(rgb, quint16(8 + slot));
        }
        pending_.clear();
    }
    // A colour that was never placed falls back to index 8, which is black, since the constructor
    // fixes that entry.
    quint16 Index(quint32 rgb) const { return index_.value(rgb, 8); }
    bool Changed() const { return !std::equal(rgb_.begin(), rgb_.end(), kDefaultPalette.begin()); }
    Bytes Record() const {
        Bytes b;
        b.U16(56);
        for (quint32 c : rgb_) {
            // The record wants red first. Writing the value with U32 would put blue first.
            b.U8(quint8(c >> 16));
            b.U8(quint8(c >> 8));
            b.U8(quint8(c));
            b.U8(0);
        }
        return b;
    }

private:
    // Compares squared distances, at most 3 * 255 * 255 = 195075, so int is enough. On a tie the
    // lower index stays.
    quint16 Nearest(quint32 rgb) const {
        auto dist = [](quint32 a, quint32 b) {
            const int dr = int(a >> 16) - int(b >> 16), dg = int((a >> 8) & 0xff) - int((b >> 8) & 0xff);
            const int db = int(a & 0xff) - int(b & 0xff);
            return dr * dr + dg * dg + db * db;
        };
        int best = 0;
        for (int i = 1; i < 56; ++i)
            if (dist(rgb_[size_t(i)], rgb) < dist(rgb_[size_t(best)], rgb)) best = i;
        return quint16(8 + best);
    }
    std::vector<quint32> rgb_;
    std::vector<bool> fixed_;
    std::vector<quint32> pending_;
    QHash<quint32, quint16> index_;
};

// ---- fonts and cell formats ----

struct FontKey {
    QString face;
    int size = 10;
    bool bold = false;
    quint16 color = 0x7fff;  // automatic
    bool operator==(const FontKey& o) const = default;
};
// A new field joins operator== by itself but has to be named here too; otherwise keys that differ
// in it alone share a hash.
size_t qHash(const FontKey& k, size_t seed = 0) { return qHashMulti(seed, k.face, k.size, k.bold, k.color); }

struct XfKey {
    quint16 font = 0;
    // XlsOf sets hAlign to 1 for left, 2 for centre and 3 for right, and vAlign to 0 for top, 1
    // for centre and 2 for bottom.
    quint8 hAlign = 0, vAlign = 1;
    bool wrap = false;
    int fill = -1;  // palette index or -1
    bool operator==(const XfKey& o) const = default;
};
size_t qHash(const XfKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.font, k.hAlign, k.vAlign, k.wrap, k.fill);
}

Bytes FontRecord(const FontKey& k) {
    Bytes b;
    // The height is in twentieths of a point: 10 points give 200. The upper clamp gives at most
    // 8180, well within 16 bits.
    b.U16(quint16(std::clamp(k.size, 1, 409) * 20));
    b.U16(0);
    b.U16(k.color);
    b.U16(k.bold ? 700 : 400);
    b.U16(0);      // escapement
    b.U8(0);       // underline
    b.U8(0);       // family
    b.U8(134);     // GB2312 character set
    b.U8(0);
    // The length field below is a single byte, so the name is cut to what it can count.
    const QString name = k.face.left(255);
    b.U8(quint8(name.size()));
    b.U8(1);  // UTF-16
    b.Utf16(name);
    return b;
}

Bytes XfRecord(quint16 font, bool style, const XfKey& k) {
    Bytes b;
    b.U16(font);
    b.U16(0);                                     // General
    b.U16(style ? 0xFFF5 : 0x0001);               // locked; a style has no parent
    // Horizontal alignment sits in the low bits, wrap in bit 3, vertical alignment from bit 4 on.
    // Centred both ways with wrap gives 2 | 8 | 0x10 = 0x1A.
    b.U8(quint8(k.hAlign | (k.wrap ? 0x08 : 0) | (k.vAlign << 4)));
    b.U8(0);                                      // rotation
    b.U8(0);                                      // indent
    b.U8(style ? 0 : 0xFC);                       // attributes of its own
    b.U32((0x40u << 16) | (0x40u << 23));         // no border lines
    const quint32 fls = k.fill >= 0 ? 1 : 0;
    b.U32(0x40u | (0x40u << 7) | (fls << 26));
    // A solid fill paints with the pattern's foreground colour, so the cell's background goes into
    // the low seven bits. Palette index 13 gives 0x200D.
    if (k.fill >= 0) b.U16(quint16(k.fill | (0x40 << 7)));
    else b.U16(quint16(0x40 | (0x41 << 7)));
    return b;
}

// ---- the shared string table, split into CONTINUE records as BIFF8 requires ----

class StringTable {
public:
    // Returns the string's position in the table, which the cell stores in place of the text.
    // Adding "a", "b", "a" gives 0, 1, 0 with a total of 3 but two stored strings; Write puts both
    // counts in front.
    quint32 Add(const QString& s) {
        ++total_;
        auto it = index_.constFind(s);
        if (it != index_.constEnd()) return it.value();
        const auto i = quint32(strings_.size());
        strings_.push_back(s);
        index_.insert(s, i);
        return i;
    }

    void Write(Biff& out) const {
        // Every bucket-th string gets a mark in the index record below. The bucket grows with the
        // table so that there are never more than 128 marks: 2000 strings give a bucket of 16 and
        // 125 marks.
        const int bucket = std::max(8, int((strings_.size() + 127) / 128));
        struct Mark { quint32 pos; quint16 offset; };
        std::vector<Mark> marks;
        Bytes rec;  // the record being filled
        rec.U32(total_);
        rec.U32(quint32(strings_.size()));
        quint16 type = 0x00FC;
        // Writes the filled record under the current type and starts an empty one. The first goes
        // out as the table itself, the later ones as CONTINUE.
        auto flush = [&](quint16 nextType) {
            out.Record(type, rec);
            rec = Bytes();
            type = nextType;
        };
        for (size_t i = 0; i < strings_.size(); ++i) {
            const QString& s = strings_[i];
            // Five bytes are the 3-byte header (count and flag) and one character, so a string
            // that is not empty has at least one character in the record that holds its header.
            if (kMaxRecord - rec.Size() < 5) flush(0x003C);  // a header never splits
            // Has to follow the flush above, which moves both values. The position counts from the
            // start of the stream, the offset from the header of the current record, hence the 4
            // in both.
            if (i % size_t(bucket) == 0)
                marks.push_back({quint32(out.Pos() + 4 + rec.Size()), quint16(4 + rec.Size())});
            rec.U16(quint16(s.size()));
            rec.U8(1);
            qsizetype done = 0;
            while (done < s.size()) {
                // Counts whole characters, so a code unit is never cut in half; an odd byte at the
                // end stays unused. A string of 32767 characters starting in an empty CONTINUE
                // record puts 4110 there, then 4111 in each full record after it, eight records in
                // all.
                const qsizetype room = (kMaxRecord - rec.Size()) / 2;
                if (room <= 0) {
                    flush(0x003C);
                    // Each continued piece starts with its own flag byte, or the reader would take
                    // the first half of a character for it.
                    rec.U8(1);  // the rest of the string, uncompressed
                    continue;
                }
                const qsizetype n = std::min(room, s.size() - done);
                rec.Utf16(s.mid(done, n));
                done += n;
            }
        }
        flush(0);
        Bytes ext;
        ext.U16(quint16(bucket));
        for (const Mark& m : marks) {
            ext.U32(m.pos);
            ext.U16(m.offset);
            ext.U16(0);
        }
        out.Record(0x00FF, ext);
    }

private:
    std::vector<QString> strings_;
    QHash<QString, quint32> index_;
    quint32 total_ = 0;
};

// Replaces characters one for one ("A/B" becomes "A_B"). The cut to 31 also keeps the length
// within the single byte XlsOf writes for it.
QString SheetNameFor(const QString& name) {
    QString n = name;
    for (QChar& c : n)
        if (QStringLiteral("[]:*?/\\").contains(c)) c = QLatin1Char('_');
    n = n.left(31);
    return n.isEmpty() ? QStringLiteral("Sheet1") : n;
}

QString CellText(const CellData& c) {
    QString t = c.text;
    // The pair goes first; otherwise the next step would turn its '\r' into a second line break.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.left(32767);
}

// ---- the compound file around the Workbook stream ----

constexpr quint32 kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSect = 0xFFFFFFFD, kDifSect = 0xFFFFFFFC;

// An entry is 128 bytes, 64 for the name and 64 for the rest, so four fill a sector. The name's
// length is in bytes with its terminator: "Workbook" gives 18.
QByteArray DirEntry(const QString& name, quint8 type, quint32 child, quint32 start, quint32 size) {
    Bytes b;
    b.Utf16(name);
    while (b.Size() < 64) b.U8(0);
    b.U16(name.isEmpty() ? 0 : quint16((name.size() + 1) * 2));
    b.U8(type);
    b.U8(1);  // black
    b.U32(kFree);
    b.U32(kFree);
    b.U32(child);
    for (int i = 0; i < 16 + 4 + 16; ++i) b.U8(0);  // class id, state, times
    b.U32(start);
    b.U32(size);
    b.U32(0);
    return b.b;
}

// The file is the header followed by 512-byte sectors: the stream, one directory sector, the
// allocation table (FAT), then the sectors (DIFAT) listing FAT sectors the header has no room for.
// The sector numbers worked out here have to match the order of the appends below.
QByteArray CompoundFile(QByteArray stream) {
    // Streams below 4096 bytes would belong in the mini stream; padding avoids it.
    if (stream.size() < 4096) stream.append(4096 - stream.size(), '\0');
    // Taken after the first padding but before the second: a stream of 5000 bytes keeps 5000 as
    // its size and fills ten sectors.
    const quint32 streamSize = quint32(stream.size());
    if (stream.size() % 512) stream.append(512 - stream.size() % 512, '\0');
    const quint32 nStream = quint32(stream.size() / 512);
    quint32 nFat = 1, nDifat = 0;
    // The table also has an entry for each of its own sectors, so its size depends on itself. 126
    // stream sectors fit one FAT sector exactly (126 + 1 + 1 = 128); 127 need two.
    for (;;) {
        // The header lists the first 109 FAT sectors and each extra sector 127 more, so the 110th
        // calls for the first extra one.
        nDifat = nFat > 109 ? (nFat - 109 + 126) / 127 : 0;
        if (nFat * 128 >= nStream + 1 + nFat + nDifat) break;
        ++nFat;
    }
    const quint32 dirSector = nStream, fatStart = nStream + 1, difatStart = fatStart + nFat;

    std::vector<quint32> fat(size_t(nFat) * 128, kFree);
    // The stream lies in consecutive sectors from 0 on, each entry naming the next sector and the
    // last one ending the chain.
    for (quint32 i = 0; i < nStream; ++i) fat[i] = i + 1 == nStream ? kEnd : i + 1;
    fat[dirSector] = kEnd;
    for (quint32 i = 0; i < nFat; ++i) fat[fatStart + i] = kFatSect;
    for (quint32 i = 0; i < nDifat; ++i) fat[difatStart + i] = kDifSect;

    Bytes h;
    for (quint8 c : {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}) h.U8(c);
    for (int i = 0; i < 16; ++i) h.U8(0);
    h.U16(0x003E);
    h.U16(0x0003);
    h.U16(0xFFFE);
    h.U16(9);   // 512-byte sectors
    h.U16(6);   // 64-byte mini sectors
    for (int i = 0; i < 6; ++i) h.U8(0);
    h.U32(0);
    h.U32(nFat);
    h.U32(dirSector);
    h.U32(0);
    h.U32(4096);
    h.U32(kEnd);  // no mini FAT
    h.U32(0);
    h.U32(nDifat ? difatStart : kEnd);
    h.U32(nDifat);
    // These 109 entries bring the header to exactly 512 bytes, so sector 0 starts at offset 512.
    for (quint32 i = 0; i < 109; ++i) h.U32(i < nFat ? fatStart + i : kFree);

    QByteArray out = h.b;
    out.append(stream);
    // The child 1 is the position of the "Workbook" entry in this directory. The two empty entries
    // after it fill up the sector.
    QByteArray dir = DirEntry(QStringLiteral("Root Entry"), 5, 1, kEnd, 0);
    dir.append(DirEntry(QStringLiteral("Workbook"), 2, kFree, 0, streamSize));
    dir.append(DirEntry(QString(), 0, kFree, 0, 0));
    dir.append(DirEntry(QString(), 0, kFree, 0, 0));
    out.append(dir);
    Bytes f;
    for (quint32 v : fat) f.U32(v);
    out.append(f.b);
    for (quint32 d = 0; d < nDifat; ++d) {
        Bytes b;
        for (quint32 i = 0; i < 127; ++i) {
            // Carries on where the header's list stops: the first extra sector starts at FAT
            // sector 109, the second at 236. Its last four bytes name the next such sector.
            const quint32 k = 109 + d * 127 + i;
            b.U32(k < nFat ? fatStart + k : kFree);
        }
        b.U32(d + 1 < nDifat ? difatStart + d + 1 : kEnd);
        out.append(b.b);
    }
    return out;
}

Bytes Bof(quint16 kind) {
    Bytes b;
    b.U16(0x0600);
    b.U16(kind);
    b.U16(0x0DBB);
    b.U16(0x07CC);
    b.U32(0);
    b.U32(6);
    return b;
}

Bytes U16Body(quint16 v) {
    Bytes b;
    b.U16(v);
    return b;
}

}  // namespace

// Goes over the cells twice, first to settle the palette, then to collect fonts, formats, strings
// and cells, because the globals with all these tables come before the sheet in the stream.
// Returns an empty array for a sheet beyond the format's 65536 rows or 256 columns.
QByteArray XlsOf(const Workbook& wb, const Sheet& s) {
    const int rows = ExportedRows(wb, s) + 1;  // the titles take the first row
    if (rows > 65536 || s.cols > 256) return {};

    // Everything a cell needs: colour entries first, then fonts and formats.
    struct Out {
        int row, col;
        quint16 xf;
        int kind;  // 0 blank, 1 text, 2 number
        quint32 sst;
        double value;
    };
    Palette palette;
    // Both passes use this walk, so each colour looked up in the second was registered in the
    // first. It goes row by row, titles first, an order the writing of the cells below depends on.
    auto forEach = [&](auto fn) {
        for (int c = 0; c < s.cols; ++c) fn(0, c, &s.Col(c).title, wb.formats.Get(s.Col(c).title.fmt), true);
        for (int r = 0; r + 1 < rows; ++r)
            for (int c = 0; c < s.cols; ++c) fn(r + 1, c, s.At(c, r), wb.Effective(s, c, r), false);
    };
    forEach([&](int, int, const CellData*, const Format& f, bool) {
        if (f.fore >= 0) palette.Use(Rgb(ColorRef(f.fore)));
        if (f.back >= 0) palette.Use(Rgb(ColorRef(f.back)));
    });
    // Has to run between the passes, as the second one stores palette indexes in its fonts and
    // formats.
    palette.Settle();

    std::vector<FontKey> fonts;
    QHash<FontKey, quint16> fontIndex;
    std::vector<XfKey> xfs;
    QHash<XfKey, quint16> xfIndex;
    StringTable sst;
    std::vector<Out> cells;
    forEach([&](int row, int col, const CellData* c, const Format& f, bool title) {
        const QFont qf = wb.FontOf(s, f);
        FontKey fk{qf.family(), qf.pointSize(), qf.bold(),
                   f.fore >= 0 ? palette.Index(Rgb(ColorRef(f.fore))) : quint16(0x7fff)};
        quint16 font;
        if (auto it = fontIndex.constFind(fk); it != fontIndex.constEnd()) {
            font = it.value();
        } else {
            // The four Normal fonts written below take indexes 0 to 3, so with 4 skipped the first
            // font collected here is 5.
            font = quint16(5 + fonts.size());  // font index 4 does not exist
            fonts.push_back(fk);
            fontIndex.insert(fk, font);
        }
        const int code = title && f.align < 0 ? AlignCenter : EffectiveAlign(f, c);
        const Qt::Alignment a = ToQtAlignment(code);
        XfKey xk;
        xk.font = font;
        xk.hAlign = a & Qt::AlignHCenter ? 2 : a & Qt::AlignRight ? 3 : 1;
        xk.vAlign = a & Qt::AlignTop ? 0 : a & Qt::AlignBottom ? 2 : 1;
        const bool text = c && c->kind == Kind::Text;
        // A line break shows as one only in a cell that wraps, so text containing one turns
        // wrapping on whatever the format says.
        xk.wrap = f.wrap > 0 || (text && (c->text.contains(QLatin1Char('\r')) || c->text.contains(QLatin1Char('\n'))));
        xk.fill = f.back >= 0 ? palette.Index(Rgb(ColorRef(f.back))) : -1;
        // The plain cell format, which follows the 15 style formats (0 to 14). It also serves
        // cells whose new format comes after the 4000th.
        quint16 xf = 15;
        if (auto it = xfIndex.constFind(xk); it != xfIndex.constEnd()) {
            xf = it.value();
        } else if (xfs.size() < 4000) {
            xf = quint16(16 + xfs.size());
            xfs.push_back(xk);
            xfIndex.insert(xk, xf);
        }
        Out o{row, col, xf, 0, 0, 0};
        if (text) {
            o.kind = 1;
            o.sst = sst.Add(CellText(*c));
        } else if (c && c->kind == Kind::Value) {
            o.kind = 2;
            // The file's number format has no infinity or NaN, so such a value is written as 0.
            o.value = std::isfinite(c->value) ? c->value : 0;
        } else if (xk.fill < 0) {
            return;  // nothing to show
        }
        cells.push_back(o);
    });

    // Workbook globals.
    Biff g;
    g.Record(0x0809, Bof(0x0005));
    g.Record(0x00E1, U16Body(1200));  // INTERFACEHDR
    g.Record(0x0042, U16Body(1200));  // CODEPAGE: UTF-16
    g.Record(0x0019, U16Body(0));     // WINDOWPROTECT
    g.Record(0x0012, U16Body(0));     // PROTECT
    g.Record(0x0013, U16Body(0));     // PASSWORD
    {
        Bytes w;
        for (quint16 v : {0x0000, 0x0000, 0x3FCF, 0x2A4E, 0x0038, 0x0000, 0x0000, 0x0001, 0x0258}) w.U16(v);
        g.Record(0x003D, w);          // WINDOW1
    }
    g.Record(0x0040, U16Body(0));     // BACKUP
    g.Record(0x008D, U16Body(0));     // HIDEOBJ
    g.Record(0x0022, U16Body(0));     // DATEMODE: 1900
    g.Record(0x000E, U16Body(1));     // PRECISION
    g.Record(0x00DA, U16Body(0));     // BOOKBOOL
    const FontKey normal{QStringLiteral("Arial"), 10, false, 0x7fff};
    // The count matters: the font indexes given out above assume exactly four records in front.
    for (int i = 0; i < 4; ++i) g.Record(0x0031, FontRecord(normal));
    for (const FontKey& f : fonts) g.Record(0x0031, FontRecord(f));
    // These 15 and the plain format after them put the first collected format at index 16, as
    // assigned above.
    for (int i = 0; i < 15; ++i) g.Record(0x00E0, XfRecord(0, true, XfKey{}));
    g.Record(0x00E0, XfRecord(0, false, XfKey{}));
    for (const XfKey& k : xfs) g.Record(0x00E0, XfRecord(k.font, false, k));
    {
        Bytes st;
        st.U16(0x8000);
        st.U8(0);
        st.U8(0xFF);
        g.Record(0x0293, st);         // STYLE: Normal
    }
    if (palette.Changed()) g.Record(0x0092, palette.Record());
    const int boundSheetPos = g.Pos();
    {
        Bytes bs;
        bs.U32(0);  // the sheet's position, filled in below
        bs.U8(0);
        bs.U8(0);
        const QString name = SheetNameFor(s.name);
        bs.U8(quint8(name.size()));
        bs.U8(1);
        bs.Utf16(name);
        g.Record(0x0085, bs);
    }
    g.Record(0x008C, [] { Bytes c; c.U16(86); c.U16(86); return c; }());  // COUNTRY: China
    sst.Write(g);
    g.Record(0x000A, QByteArray());

    QByteArray stream = g.Data();
    // The sheet is appended right behind the globals, so their length is its position. The 4 skips
    // the record's header, as the position is the first field of its body.
    qToLittleEndian(quint32(stream.size()), stream.data() + boundSheetPos + 4);

    // The worksheet.
    Biff w;
    w.Record(0x0809, Bof(0x0010));
    w.Record(0x0055, U16Body(8));  // DEFCOLWIDTH
    for (int c = 0; c < s.cols; ++c) {
        Bytes ci;
        ci.U16(quint16(c));
        ci.U16(quint16(c));
        // Widths are in 1/256 of a character, taken as 7 pixels, and rounded up: 70 pixels give
        // 2560, ten characters. The cap of 255 characters keeps the value in 16 bits.
        ci.U16(quint16(std::min(255 * 256, (s.ColWidth(c) * 256 + 6) / 7)));
        ci.U16(15);
        ci.U16(0);
        ci.U16(0);
        w.Record(0x007D, ci);
    }
    {
        Bytes dim;
        dim.U32(0);
        // One past the last row, hence 32 bits: a full sheet gives 65536.
        dim.U32(quint32(rows));
        dim.U16(0);
        dim.U16(quint16(s.cols));
        dim.U16(0);
        w.Record(0x0200, dim);
    }
    size_t next = 0;
    // Rows go out in blocks of 32, the row records first and then the cells of those rows. `next`
    // runs on from block to block, which works because the cells are sorted by row.
    for (int block = 0; block < rows; block += 32) {
        const int end = std::min(rows, block + 32);
        for (int r = block; r < end; ++r) {
            Bytes row;
            row.U16(quint16(r));
            row.U16(0);
            row.U16(quint16(s.cols));
            // Row 0 holds the titles and takes the default height; the sheet's own rows are
            // shifted down by one.
            const int px = r == 0 ? s.defaultRowHeight : s.RowHeight(r - 1);
            // Heights are in twentieths of a point, 15 to a pixel at 96 dpi: 20 pixels give 300,
            // which is 15 points. The clamp keeps the top bit clear.
            row.U16(quint16(std::clamp(px * 15, 0, 0x7FFF)));
            row.U16(0);
            row.U16(0);
            row.U16(0x0140);  // own height
            row.U16(15);
            w.Record(0x0208, row);
        }
        for (; next < cells.size() && cells[next].row < end; ++next) {
            const Out& o = cells[next];
            Bytes b;
            b.U16(quint16(o.row));
            b.U16(quint16(o.col));
            b.U16(o.xf);
            if (o.kind == 1) {
                b.U32(o.sst);
                w.Record(0x00FD, b);
            } else if (o.kind == 2) {
                b.F64(o.value);
                w.Record(0x0203, b);
            } else {
                w.Record(0x0201, b);
            }
        }
    }
    {
        Bytes win;
        win.U16(0x06B6);
        win.U16(0);
        win.U16(0);
        win.U32(0x40);
        win.U16(0);
        win.U16(0);
        win.U32(0);
        w.Record(0x023E, win);
    }
    w.Record(0x000A, QByteArray());
    stream.append(w.Data());
    return CompoundFile(stream);
}

}  // namespace ui::grid
