// Peer for the object-stream tests: writes golden streams with the platform's
// own binary formatter and reads streams back into a canonical text dump.
// Build: mcs -target:library -out:ZaduzoRide.dll NrbfPeerChangeList.cs
//        mcs -out:SorvaHybrid.exe -r:ZaduzoRide.dll NrbfPeer.cs
// The executable's assembly name must stay "SorvaHybrid", version 0.0.0.0.
using System;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

namespace SorvaHybrid
{
    [Serializable]
    public class HybridManifestItem
    {
        private int _start;
        private int _length;
        internal HybridManifestItem(int start, int length) { _start = start; _length = length; }
        public int Start { get { return _start; } }
        public int Length { get { return _length; } }
    }

    [Serializable]
    public class HybridManifest
    {
        private int _lengthIn;
        private string _hashIn;
        private int _lengthOut;
        private string _hashOut;
        private int _version;
        private HybridManifestItem[] _metaItems;
        private HybridManifestItem[] _dataItems;

        internal HybridManifest(int li, string hi, int lo, string ho, int v,
                                HybridManifestItem[] meta, HybridManifestItem[] data)
        {
            _lengthIn = li; _hashIn = hi; _lengthOut = lo; _hashOut = ho; _version = v;
            _metaItems = meta; _dataItems = data;
        }
        public int LengthIn { get { return _lengthIn; } }
        public string HashIn { get { return _hashIn; } }
        public int LengthOut { get { return _lengthOut; } }
        public string HashOut { get { return _hashOut; } }
        public int Version { get { return _version; } }
        public HybridManifestItem[] MetaItems { get { return _metaItems; } }
        public HybridManifestItem[] DataItems { get { return _dataItems; } }
    }

    public static class NrbfPeer
    {
        static HybridManifestItem I(int s, int l) { return new HybridManifestItem(s, l); }

        static string Text(string s) { return s == null ? "<null>" : "\"" + s + "\""; }

        static string Items(HybridManifestItem[] a)
        {
            if (a == null) return "<null>";
            var sb = new StringBuilder("[");
            for (int i = 0; i < a.Length; i++)
            {
                if (i > 0) sb.Append(",");
                sb.Append(a[i] == null ? "<null>" : a[i].Start + ":" + a[i].Length);
            }
            return sb.Append("]").ToString();
        }

        static string Strings(string[] a)
        {
            if (a == null) return "<null>";
            var sb = new StringBuilder("[");
            for (int i = 0; i < a.Length; i++)
            {
                if (i > 0) sb.Append(",");
                sb.Append(Text(a[i]));
            }
            return sb.Append("]").ToString();
        }

        public static string Dump(object o)
        {
            var m = o as HybridManifest;
            if (m != null)
                return "manifest " + m.LengthIn + " " + Text(m.HashIn) + " " + m.LengthOut + " " +
                       Text(m.HashOut) + " " + m.Version + " " + Items(m.MetaItems) + " " + Items(m.DataItems);
            var c = o as ChangeList.ChangeList;
            if (c != null)
                return "changelist " + Text(c.PathFrom) + " " + Text(c.PathTo) + " " + Coll(c.Create) + " " +
                       Coll(c.Delete) + " " + Coll(c.Modify);
            return "other " + (o == null ? "<null>" : o.GetType().FullName);
        }

        static string Coll(ChangeList.FileCollection f)
        {
            if (f == null) return "<null>";
            return "{" + Strings(f.Folders) + " " + Strings(f.Files) + " " + Strings(f.Extensions) + "}";
        }

        // Interned, as literals are: the formatter shares a text by identity,
        // our writer by value.
        static string Field(string s) { return s == "~" ? null : string.Intern(s); }

        static string[] Entries(string s)
        {
            if (s == "-") return null;
            if (s == "") return new string[0];
            var e = s.Split('|');
            for (int i = 0; i < e.Length; i++) e[i] = Field(e[i]);
            return e;
        }

        static void Write(string dir, string name, object o)
        {
            using (var fs = new FileStream(Path.Combine(dir, name), FileMode.Create))
                new BinaryFormatter().Serialize(fs, o);
        }

        public static int Main(string[] args)
        {
            if (args.Length == 2 && args[0] == "write")
            {
                string d = args[1];
                string h1 = "0123456789ABCDEF0123456789ABCDEF";
                string h2 = "FEDCBA9876543210FEDCBA9876543210";
                Write(d, "manifest_empty.bin", new HybridManifest(0, h1, 16, h2, 1,
                    new HybridManifestItem[0], new HybridManifestItem[0]));
                Write(d, "manifest_one.bin", new HybridManifest(1234, h1, 1248, h2, 7,
                    new HybridManifestItem[] { I(0, 1234) }, new HybridManifestItem[0]));
                Write(d, "manifest_several.bin", new HybridManifest(5000, h1, 5008, h2, 42,
                    new HybridManifestItem[] { I(0, 100), I(100, 200) },
                    new HybridManifestItem[] { I(300, 1000), I(1300, 2000), I(3300, 1700) }));
                var nulls = new HybridManifestItem[300];
                nulls[2] = I(2, 3);
                nulls[299] = I(-1, int.MaxValue);
                Write(d, "manifest_nulls.bin", new HybridManifest(-5, null, int.MinValue, h2, 0,
                    null, new HybridManifestItem[] { null, I(9, 9), null, null, I(10, 10) }));
                Write(d, "manifest_nullruns.bin", new HybridManifest(1, h1, 2, h2, 3, nulls, null));
                Write(d, "manifest_samehash.bin", new HybridManifest(10, h1, 32, h1, 2,
                    new HybridManifestItem[] { I(0, 10) }, new HybridManifestItem[] { I(0, 5), I(5, 5) }));
                Write(d, "manifest_unicode.bin", new HybridManifest(1, "\u00e9t\u00e9 \u4e2d\u6587 \U0001F600", 2, "", 3,
                    new HybridManifestItem[0], null));
                Write(d, "item.bin", I(3, 4));
                Write(d, "changelist.bin", new ChangeList.ChangeList("from/a", "to/b",
                    new string[] { "f1", "f2" }, new string[] { "x.txt", null, "x.txt" },
                    new string[] { "gone.bin" }, new string[0]));
                var fc = new ChangeList.FileCollection(new string[] { "d" }, null, new string[] { ".lua", ".lua" });
                Write(d, "changelist_partial.bin", new ChangeList.ChangeList(null, "to", fc, null, fc));
                // Texts first written as members and met again in string arrays.
                Write(d, "changelist_member_array.bin", new ChangeList.ChangeList("a", "b",
                    new string[] { "a" }, null, null, null));
                Write(d, "changelist_member_array_new.bin", new ChangeList.ChangeList("a", "b",
                    new string[] { "a", "c" }, new string[] { "e" }, null, null));
                Write(d, "changelist_two_members.bin", new ChangeList.ChangeList("a", "b",
                    new string[] { "a", "b", "c" }, null, null, null));
                Write(d, "changelist_member_arrays.bin", new ChangeList.ChangeList("a", "b",
                    new string[] { "a", "a", "c" }, new string[] { "c", "a", "d" }, new string[] { "b" }, null));
                // Texts met again as array elements: right after themselves,
                // after another text, across arrays, across nulls. Every
                // array's ids are given out before its elements, so each
                // probe ends its runs with a text not met before ("z...")
                // whose id shows how many ids the repeats spent.
                Write(d, "changelist_repeat_self.bin", new ChangeList.ChangeList("p", "q",
                    new string[] { "x", "x", "x", "z" }, null, null, null));
                Write(d, "changelist_repeat_other.bin", new ChangeList.ChangeList("p", "q",
                    new string[] { "x", "y", "x", "z1", "y", "y", "z2" }, null, null, null));
                Write(d, "changelist_repeat_across.bin", new ChangeList.ChangeList("p", "q",
                    new string[] { "x" }, new string[] { "x", "z1" }, new string[] { "y" },
                    new string[] { "x", "y", "z2" }));
                Write(d, "changelist_member_twice.bin", new ChangeList.ChangeList("a", "b",
                    new string[] { "a" }, new string[] { "a", "z" }, null, null));
                Write(d, "changelist_repeat_nulls.bin", new ChangeList.ChangeList("a", "b",
                    new string[] { "x", null, "x", "z1", null, null, "a", null, "a", "z2" },
                    new string[] { null, "a", "b", "z3" }, new string[] { null }, new string[] { "b", null, "x", "z4" }));
                Write(d, "changelist_member_last.bin", new ChangeList.ChangeList("a", "b",
                    new string[] { "b" }, new string[] { "a", "b", "z1" }, new string[] { "z1", "b", "b", null, "a", "z2" },
                    new string[] { "c", "a", "c", "z3" }));
                return 0;
            }
            if (args.Length == 3 && args[0] == "lists")
            {
                // One change list per line of the description file, written
                // as lists/<line number>.bin: six tab-separated fields
                // (PathFrom, PathTo, then the arrays of the six-argument
                // constructor); a text "~" is null, an array "-" is null,
                // otherwise its entries are separated by "|" (an empty field
                // is an empty array). Equal texts are one object.
                int n = 0;
                foreach (var line in File.ReadAllLines(args[1]))
                {
                    var f = line.Split('\t');
                    Write(args[2], n++ + ".bin", new ChangeList.ChangeList(Field(f[0]), Field(f[1]), Entries(f[2]),
                        Entries(f[3]), Entries(f[4]), Entries(f[5])));
                }
                return 0;
            }
            if (args.Length == 2 && args[0] == "read")
            {
                try
                {
                    using (var fs = new FileStream(args[1], FileMode.Open, FileAccess.Read))
                        Console.WriteLine(Dump(new BinaryFormatter().Deserialize(fs)));
                    return 0;
                }
                catch (Exception e)
                {
                    Console.WriteLine("error " + e.GetType().Name);
                    return 1;
                }
            }
            Console.Error.WriteLine("usage: write <dir> | lists <descriptions> <dir> | read <file>");
            return 2;
        }
    }
}
