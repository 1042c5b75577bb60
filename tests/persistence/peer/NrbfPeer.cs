// The reference side of the data-file round trips: the platform's own binary formatter
// writes a set of stores for our reader, and reads back the files our writer made.
//   mono NrbfPeer.exe write DIR    DIR/<case>.dt, DIR/<case>.txt (its dump), DIR/cases.txt
//   mono NrbfPeer.exe dump FILE    the dump of what FILE deserialises to
// The dump is plain ASCII, one line per pair in enumeration order, so both sides can
// produce it exactly: "count N", then "<key as UTF-8 hex> <type> <value>".
using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

static class NrbfPeer {
  static string Hex(string s) {
    var sb = new StringBuilder();
    foreach (byte b in new UTF8Encoding(false, true).GetBytes(s)) sb.Append(b.ToString("x2"));
    return sb.Length == 0 ? "-" : sb.ToString();
  }

  static string Describe(object v) {
    if (v == null) return "Null -";
    if (v is string) return "String " + Hex((string)v);
    if (v is bool) return "Boolean " + ((bool)v ? "true" : "false");
    if (v is byte) return "Byte " + (byte)v;
    if (v is sbyte) return "SByte " + (sbyte)v;
    if (v is short) return "Int16 " + (short)v;
    if (v is ushort) return "UInt16 " + (ushort)v;
    if (v is int) return "Int32 " + (int)v;
    if (v is uint) return "UInt32 " + (uint)v;
    if (v is long) return "Int64 " + (long)v;
    if (v is ulong) return "UInt64 " + (ulong)v;
    if (v is float) return "Single " + BitConverter.ToInt32(BitConverter.GetBytes((float)v), 0).ToString("x8");
    if (v is double) return "Double " + BitConverter.DoubleToInt64Bits((double)v).ToString("x16");
    if (v is char) return "Char " + Hex(((char)v).ToString());
    if (v is decimal) return "Decimal " + ((decimal)v).ToString(CultureInfo.InvariantCulture);
    if (v is TimeSpan) return "TimeSpan " + ((TimeSpan)v).Ticks;
    if (v is DateTime) {
      var t = (DateTime)v;
      return "DateTime " + ((ulong)t.Ticks | ((ulong)t.Kind << 62));
    }
    var a = v as Array;
    if (a != null) {
      var items = new List<string>();
      foreach (object item in a) items.Add(Describe(item));
      return "Array " + a.GetType().GetElementType().Name + " " + a.Length + " [" + string.Join(",", items) + "]";
    }
    var nested = v as Dictionary<string, object>;
    if (nested != null) return "Dictionary {" + Dump(nested).TrimEnd('\n').Replace('\n', ';') + "}";
    return "Other " + v.GetType().FullName;
  }

  static string ComparerName(Dictionary<string, object> d) {
    if (StringComparer.OrdinalIgnoreCase.Equals(d.Comparer)) return "OrdinalIgnoreCase";
    if (StringComparer.Ordinal.Equals(d.Comparer)) return "Ordinal";
    if (EqualityComparer<string>.Default.Equals(d.Comparer)) return "Default";
    return "Other";
  }

  static string Dump(object root) {
    var d = root as Dictionary<string, object>;
    if (d == null) return "type-error\n";
    var sb = new StringBuilder();
    sb.Append("count ").Append(d.Count).Append('\n');
    sb.Append("comparer ").Append(ComparerName(d)).Append('\n');
    foreach (var pair in d) sb.Append(Hex(pair.Key)).Append(' ').Append(Describe(pair.Value)).Append('\n');
    return sb.ToString();
  }

  static void Write(string dir, string name, string kind, object root, StreamWriter manifest) {
    using (var s = File.Create(Path.Combine(dir, name + ".dt"))) new BinaryFormatter().Serialize(s, root);
    File.WriteAllText(Path.Combine(dir, name + ".txt"), Dump(root));
    manifest.WriteLine(name + " " + kind);
  }

  static Dictionary<string, object> Of(params object[] keysAndValues) {
    var d = new Dictionary<string, object>();
    for (int i = 0; i < keysAndValues.Length; i += 2) d.Add((string)keysAndValues[i], keysAndValues[i + 1]);
    return d;
  }

  static void WriteAll(string dir) {
    using (var m = new StreamWriter(Path.Combine(dir, "cases.txt"))) {
      // "identical": our writer must reproduce the formatter's bytes exactly.
      Write(dir, "empty", "identical", new Dictionary<string, object>(), m);
      Write(dir, "one-key", "identical", Of("gold", 5), m);
      Write(dir, "game-keys", "identical", Of("gold", 1234, "level", 7), m);
      Write(dir, "extreme-ints", "identical", Of("min", int.MinValue, "max", int.MaxValue, "zero", 0, "minus-one", -1), m);
      Write(dir, "key-127", "identical", Of(new string('k', 127), 1), m);
      Write(dir, "key-128", "identical", Of(new string('k', 128), 2), m);
      Write(dir, "key-16384", "identical", Of(new string('k', 16384), 3), m);
      Write(dir, "utf8-keys", "identical", Of("\u0437\u043e\u043b\u043e\u0442\u043e", 1, "\u91d1\u5e01", 2, "\U0001F4B0", 3, "caf\u00e9", 4), m);
      var many = new Dictionary<string, object>();
      for (int i = 0; i < 100; i++) many.Add("key" + i.ToString("000"), i * i - 50);
      Write(dir, "keys-100", "identical", many, m);
      Write(dir, "value-types", "identical", Of(
          "string", "hi there", "empty-string", "", "utf8-string", "\u00fc\u00df\u20ac", "true", true, "false", false,
          "null", null, "long", long.MinValue, "double", -1.25, "nan", double.NaN, "single", 3.5f,
          "byte", (byte)200, "sbyte", (sbyte)-100, "short", (short)-30000, "ushort", (ushort)60000,
          "uint", uint.MaxValue, "ulong", ulong.MaxValue, "char", '\u0416', "decimal", 12.5m,
          "timespan", TimeSpan.FromMinutes(90), "datetime", new DateTime(2026, 12, 23, 20, 0, 0, DateTimeKind.Utc)), m);

      // "equal": same pairs, but the formatter's bytes differ from a fresh dictionary's.
      var cleared = Of("gold", 1);
      cleared.Clear();
      Write(dir, "cleared", "equal", cleared, m);
      var removed = Of("a", 1, "b", 2, "c", 3);
      removed.Remove("b");
      Write(dir, "removed-key", "equal", removed, m);
      string shared = "same";
      Write(dir, "shared-strings", "equal", Of(shared, shared, "other", shared), m);

      // Values beyond the scalars, and comparers other than the default: same pairs,
      // same comparer after our rewrite.
      string x = "x";
      Write(dir, "arrays", "equal", Of(
          "ints", new int[] { 1, -2, int.MaxValue }, "bytes", new byte[] { 0, 255 }, "bools", new bool[] { true, false },
          "doubles", new double[0], "longs", new long[] { long.MinValue }, "chars", new char[] { 'a', '\u0416' },
          "strings", new string[] { x, null, x, "", "\u00e9t\u00e9" }, "no-strings", new string[0],
          "nulls", new string[300], "gold", 5), m);
      var inner = Of("k", 1, "list", new int[] { 7, 8 });
      Write(dir, "nested", "equal", Of(
          "before", "b", "in", inner, "empty", new Dictionary<string, object>(),
          "deep", Of("one", Of("two", Of("three", 3))), "after", 2), m);
      var ignoreCase = new Dictionary<string, object>(StringComparer.OrdinalIgnoreCase);
      ignoreCase["Gold"] = 5;
      ignoreCase["Level"] = 7;
      Write(dir, "ignore-case", "equal", ignoreCase, m);
      var ordinal = new Dictionary<string, object>(StringComparer.Ordinal);
      ordinal["Gold"] = 5;
      ordinal["gold"] = 6;
      Write(dir, "ordinal", "equal", ordinal, m);
      var nestedIgnoreCase = Of("inner", ignoreCase, "gold", 1);
      Write(dir, "nested-ignore-case", "equal", nestedIgnoreCase, m);

      // A store a few bytes under the reader's 1 MiB cap, for the data tool: one more key
      // would cross it.
      var probe = new MemoryStream();
      new BinaryFormatter().Serialize(probe, Of("pad", ""));
      int room = (1 << 20) - (int)probe.Length - 8;
      Write(dir, "near-cap", "equal", Of("pad", new string('p', room - 3)), m);

      // Not a Dictionary<string, object>: our reader must refuse it as a type error.
      Write(dir, "root-string", "type-error", "gold", m);
      Write(dir, "root-list", "type-error", new List<int> { 1, 2 }, m);
      Write(dir, "root-int-dictionary", "type-error", new Dictionary<string, int> { { "gold", 5 } }, m);
      var table = new Hashtable();
      table["gold"] = 5;
      Write(dir, "root-hashtable", "type-error", table, m);
    }
  }

  static int Main(string[] args) {
    if (args.Length == 2 && args[0] == "write") {
      WriteAll(args[1]);
      return 0;
    }
    if (args.Length == 2 && args[0] == "dump") {
      try {
        using (var s = File.OpenRead(args[1])) Console.Out.Write(Dump(new BinaryFormatter().Deserialize(s)));
        return 0;
      } catch (Exception e) {
        Console.Error.WriteLine("peer cannot read " + args[1] + ": " + e.Message);
        return 1;
      }
    }
    Console.Error.WriteLine("usage: NrbfPeer.exe write DIR | dump FILE");
    return 2;
  }
}
