// zhid for C#: the flat interface of zhid.dll and a layer over it. One file for any
// .NET Standard 2.0 (or later) project; it needs no unsafe code. The DLL of the
// process's architecture is loaded as "zhid.dll" (beside the program or on PATH).
//
// ZhidNative holds the declarations of every flat export as the C header has them
// (cdecl, one-byte bool, packed records, UTF-8 strings as byte arrays). The layer:
// HidLibrary (version, listing, path queries, raw handles, errors, the console lines as
// an event), HidDevice (an open device, IDisposable), HidWatcher (arrivals and removals
// as events). Failures throw HidException with the library's code and text; the Try
// forms return false where a failure is ordinary (no such device).
using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using System.Text;
using System.Threading;
using Microsoft.Win32.SafeHandles;

namespace Zhid
{
    /// <summary>The flat exports of zhid.dll, one to one (see zhid/zhid.h).</summary>
    public static class ZhidNative
    {
        public const string Dll = "zhid.dll";

        public const int ZHID_READ_DATA = 1;
        public const int ZHID_READ_TIMEOUT = 0;
        public const int ZHID_READ_FAILED = -1;
        public const int ZHID_STRING_MANUFACTURER = 1;
        public const int ZHID_STRING_PRODUCT = 2;
        public const int ZHID_STRING_SERIAL = 3;
        public const int ZHID_STRING_CAPACITY = 768;
        public const uint ZHID_WATCH_ARRIVAL = 1;
        public const uint ZHID_WATCH_REMOVAL = 2;
        public const uint ZHID_WATCH_PRESENT_FIRST = 1;
        public const uint ZHID_INFINITE = 0xFFFFFFFF;
        public const byte ZHID_REPORT_INPUT = 0;
        public const byte ZHID_REPORT_OUTPUT = 1;
        public const byte ZHID_REPORT_FEATURE = 2;
        public const ushort ZHID_FIELD_CONSTANT = 0x0001;
        public const ushort ZHID_FIELD_VARIABLE = 0x0002;
        public const ushort ZHID_FIELD_RELATIVE = 0x0004;
        public const ushort ZHID_FIELD_WRAP = 0x0008;
        public const ushort ZHID_FIELD_NONLINEAR = 0x0010;
        public const ushort ZHID_FIELD_NO_PREFERRED = 0x0020;
        public const ushort ZHID_FIELD_NULL_STATE = 0x0040;
        public const ushort ZHID_FIELD_VOLATILE = 0x0080;
        public const ushort ZHID_FIELD_BUFFERED_BYTES = 0x0100;
        public const byte ZHID_COLLECTION_PHYSICAL = 0;
        public const byte ZHID_COLLECTION_APPLICATION = 1;
        public const byte ZHID_COLLECTION_LOGICAL = 2;
        public const byte ZHID_COLLECTION_REPORT = 3;
        public const byte ZHID_COLLECTION_NAMED_ARRAY = 4;
        public const byte ZHID_COLLECTION_USAGE_SWITCH = 5;
        public const byte ZHID_COLLECTION_USAGE_MODIFIER = 6;
        public const int ZHID_COLLECTION_DEPTH = 8;
        public const ushort ZHID_ANY_COLLECTION = 0xFFFF;
        public const uint ZHID_DESCRIPTOR_CAPACITY = 65535;

        /// <summary>One listed interface: 262 bytes, no gaps. devicePath and deviceName are
        /// zero-terminated bytes (the name: each UTF-16 unit's low byte).</summary>
        [StructLayout(LayoutKind.Sequential, Pack = 1)]
        public struct ZHidInfo
        {
            public ushort vendorID;
            public ushort productID;
            public ushort versionNumber;
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 125)] public byte[] devicePath;
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 125)] public byte[] deviceName;
            public ushort usage;
            public ushort usagePage;
            public ushort featureReportByteLength;
        }

        /// <summary>A report layout, 800 bytes in this version: set size to 800 first.</summary>
        [StructLayout(LayoutKind.Sequential, Pack = 1)]
        public struct ZHidLayout
        {
            public uint size;
            public ushort usage;
            public ushort usagePage;
            public ushort inputReportByteLength;
            public ushort outputReportByteLength;
            public ushort featureReportByteLength;
            public ushort inputValueCaps;
            public ushort inputButtonCaps;
            public ushort outputValueCaps;
            public ushort outputButtonCaps;
            public ushort featureValueCaps;
            public ushort featureButtonCaps;
            public ushort inputReportIdCount;
            public ushort outputReportIdCount;
            public ushort featureReportIdCount;
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 256)] public byte[] inputReportIds;
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 256)] public byte[] outputReportIds;
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 256)] public byte[] featureReportIds;
        }

        /// <summary>One report of a type and ID: 12 bytes; set size of the first record of an array first.</summary>
        [StructLayout(LayoutKind.Sequential, Pack = 1)]
        public struct ZHidReport
        {
            public uint size;
            public byte type;
            public byte id;
            public ushort byteLength;
            public ushort fieldCount;
            public ushort reserved;
        }

        /// <summary>One collection of a field's path: 5 bytes.</summary>
        [StructLayout(LayoutKind.Sequential, Pack = 1)]
        public struct ZHidCollection
        {
            public byte type;
            public ushort usagePage;
            public ushort usage;
        }

        /// <summary>One field of a report: 112 bytes; set size of the first record of an array first.</summary>
        [StructLayout(LayoutKind.Sequential, Pack = 1)]
        public struct ZHidReportField
        {
            public uint size;
            public byte reportType;
            public byte reportId;
            public byte isButton;
            public byte isRange;
            public uint bitOffset;
            public ushort bitSize;
            public ushort reportCount;
            public ushort flags;
            public ushort usagePage;
            public ushort usageMinimum;
            public ushort usageMaximum;
            public int logicalMinimum;
            public int logicalMaximum;
            public int physicalMinimum;
            public int physicalMaximum;
            public uint unit;
            public sbyte unitExponent;
            public byte reserved0;
            public ushort linkCollection;
            public ushort dataIndexMinimum;
            public ushort dataIndexMaximum;
            public ushort stringMinimum;
            public ushort stringMaximum;
            public ushort designatorMinimum;
            public ushort designatorMaximum;
            public byte collectionDepth;
            public byte reserved1;
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 8)] public ZHidCollection[] path;
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 10)] public byte[] reserved2;
        }

        /// <summary>Which interfaces a watch reports: each field that is not 0 must match.</summary>
        [StructLayout(LayoutKind.Sequential)]
        public struct ZHidWatchFilter
        {
            public ushort vendorID;
            public ushort productID;
            public ushort usage;
            public ushort usagePage;
        }

        /// <summary>Called on a thread of the library's; info and path are valid during the call only.</summary>
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        public delegate void ZHidWatchCallback(IntPtr watch, uint eventKind, IntPtr info, IntPtr path, IntPtr context);

        /// <summary>Called on the thread that prints; line holds length bytes, valid during the call only.</summary>
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        public delegate void ZHidConsoleSink(IntPtr line, uint length, IntPtr context);

        /// <summary>Called on a thread of the library's once per input report (report ID first), valid
        /// during the call only; a last call with report IntPtr.Zero and length 0 tells that the
        /// reading ended by itself (getLastErrorCode on that thread says why). Must not throw.</summary>
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        public delegate void ZHidInputCallback(IntPtr device, IntPtr report, uint length, IntPtr context);

        // Strings passed in are zero-terminated UTF-8 (see Utf8.Terminated).
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        public static extern IntPtr initDevice(ushort vendorID, ushort productID, ushort usage, ushort usagePage);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        public static extern IntPtr initDevice2(ushort vendorID, ushort productID, ushort usage, ushort usagePage, ushort featureReportLength);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        public static extern IntPtr initDevice3(byte[] path);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        public static extern IntPtr initDevice4(byte[] path);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool destroyDevice(IntPtr device);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool sendFeature(IntPtr device, byte[] data, uint length);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool readFeature(IntPtr device, [Out] byte[] destination, out uint length);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool sendFeature1(IntPtr handle, byte[] report, uint length);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool readFeature1(IntPtr handle, [In, Out] byte[] report, uint length);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool writeData(IntPtr device, byte[] data, uint length, out uint written);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool readData(IntPtr device, [Out] byte[] buffer, uint length, out uint read);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        public static extern int readDataTimeout(IntPtr device, [Out] byte[] buffer, uint length, out uint read, uint timeoutMs);
        /// <summary>Returns ZHID_READ_DATA, ZHID_READ_TIMEOUT (the report withdrawn) or ZHID_READ_FAILED.</summary>
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        public static extern int writeDataTimeout(IntPtr device, byte[] data, uint length, out uint written, uint timeoutMs);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        public static extern int writeDataByReportIdTimeout(IntPtr device, byte reportID, byte[] data, uint length, out uint written, uint timeoutMs);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool sendOutputReport(IntPtr device, byte reportID, byte[] data, uint length);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool readInputReport(IntPtr device, byte reportID, [Out] byte[] destination, uint length);
        /// <summary>list points at capacity records (IntPtr.Zero with capacity 0).</summary>
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool getSystemHid(ref IntPtr list, ushort capacity, out ushort count);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        public static extern IntPtr openDevice(byte[] path);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool writeDataByReportId(IntPtr device, byte reportID, byte[] data, uint length, out uint written);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool readDataByReportId(IntPtr device, byte reportID, [Out] byte[] destination, uint length, out uint read);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool writeDataByPackage(IntPtr device, byte reportID, byte[] data, uint total, uint packetSize);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool readDataByPackage(IntPtr device, byte reportID, [Out] byte[] destination, uint packetSize, uint count);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool getDeviceString(IntPtr device, int which, [Out] byte[] buffer, uint capacity);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool getPathString(byte[] path, int which, [Out] byte[] buffer, uint capacity);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool getDeviceLayout(IntPtr device, ref ZHidLayout layout);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool getPathLayout(byte[] path, ref ZHidLayout layout);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool getReportDescriptor(IntPtr device, [Out] byte[] buffer, uint capacity, out uint length);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool getPathReportDescriptor(byte[] path, [Out] byte[] buffer, uint capacity, out uint length);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool getReports(IntPtr device, [In, Out] ZHidReport[] reports, uint capacity, out uint count);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool getPathReports(byte[] path, [In, Out] ZHidReport[] reports, uint capacity, out uint count);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool getReportFields(IntPtr device, [In, Out] ZHidReportField[] fields, uint capacity, out uint count);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool getPathReportFields(byte[] path, [In, Out] ZHidReportField[] fields, uint capacity, out uint count);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool getReportLength(IntPtr device, byte reportType, byte reportID, out uint length);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool setFeatureReport(IntPtr device, byte reportID, byte[] data, uint length);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool getFeatureReport(IntPtr device, byte reportID, [Out] byte[] buffer, uint capacity, out uint length);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool writeOutputReport(IntPtr device, byte reportID, byte[] data, uint length);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        public static extern int readReportTimeout(IntPtr device, [Out] byte[] buffer, uint capacity, out byte reportID, out uint length, uint timeoutMs);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool initializeReport(IntPtr device, byte reportType, byte reportID, [Out] byte[] buffer, uint capacity, out uint length);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool getUsageValue(IntPtr device, byte reportType, ushort usagePage, ushort linkCollection, ushort usage, byte[] report, uint length, out long value);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool setUsageValue(IntPtr device, byte reportType, ushort usagePage, ushort linkCollection, ushort usage, long value, [In, Out] byte[] report, uint length);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool getScaledUsageValue(IntPtr device, byte reportType, ushort usagePage, ushort linkCollection, ushort usage, byte[] report, uint length, out int value);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool setScaledUsageValue(IntPtr device, byte reportType, ushort usagePage, ushort linkCollection, ushort usage, int value, [In, Out] byte[] report, uint length);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool getUsages(IntPtr device, byte reportType, ushort usagePage, ushort linkCollection, byte[] report, uint length, [Out] ushort[] usages, uint capacity, out uint count);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool setUsages(IntPtr device, byte reportType, ushort usagePage, ushort linkCollection, ushort[] usages, uint count, [In, Out] byte[] report, uint length);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool unsetUsages(IntPtr device, byte reportType, ushort usagePage, ushort linkCollection, ushort[] usages, uint count, [In, Out] byte[] report, uint length);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        public static extern uint getLibraryVersion();
        /// <summary>A static zero-terminated string of the DLL's.</summary>
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        public static extern IntPtr getLibraryVersionString();
        /// <summary>The library keeps sink until the next call: keep the delegate alive so long.</summary>
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        public static extern void setConsoleSink(ZHidConsoleSink sink, IntPtr context);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        public static extern uint getLastErrorCode();
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        public static extern uint getLastErrorText([Out] byte[] buffer, uint capacity);
        /// <summary>The library calls callback until unwatchDevices: keep the delegate alive so long.</summary>
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        public static extern IntPtr watchDevices(ref ZHidWatchFilter filter, uint flags, ZHidWatchCallback callback, IntPtr context);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool unwatchDevices(IntPtr watch);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool isDevicePresent(IntPtr device);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool getInputBufferCount(IntPtr device, out uint count);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool setInputBufferCount(IntPtr device, uint count);
        /// <summary>The library calls callback until stopReading returns (or, from inside the
        /// callback, until that call returns): keep the delegate alive so long.</summary>
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool startReading(IntPtr device, ZHidInputCallback callback, IntPtr context);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool stopReading(IntPtr device);
        [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
        public static extern uint getLastPlatformErrorCode();
    }

    /// <summary>The library's own error codes (zhid/errors.h); other codes are the platform's.</summary>
    public static class HidError
    {
        public const uint NotRunning = 0x20000001;
        public const uint Running = 0x20000002;
        public const uint BadLength = 0x20000003;
        public const uint NullPointer = 0x20000004;
        public const uint NoMemory = 0x20000005;
        public const uint NotFound = 0x20000006;
        public const uint Timeout = 0x20000007;
        public const uint BadArgument = 0x20000008;
        public const uint PartialWrite = 0x20000009;
        public const uint NoSuchReport = 0x2000000A;
        public const uint DeviceRemoved = 0x2000000B;
        public const uint Reading = 0x2000000C;
    }

    /// <summary>A failed call: the library's code of the step that failed and its text.</summary>
    public class HidException : Exception
    {
        public uint Code { get; private set; }

        /// <summary>The platform's code of the failed step (under DeviceRemoved too); 0 for the library's other refusals.</summary>
        public uint PlatformCode { get; private set; }

        public HidException(uint code, string text) : base(text) { Code = code; }

        public HidException(uint code, string text, uint platformCode) : base(text)
        {
            Code = code;
            PlatformCode = platformCode;
        }

        /// <summary>The calling thread's last error, right after a failed call.</summary>
        public static HidException FromLastError()
        {
            uint code = ZhidNative.getLastErrorCode();
            uint platform = ZhidNative.getLastPlatformErrorCode();
            return new HidException(code, HidLibrary.LastErrorText, platform);
        }
    }

    public enum HidReportType : byte
    {
        Input = ZhidNative.ZHID_REPORT_INPUT,
        Output = ZhidNative.ZHID_REPORT_OUTPUT,
        Feature = ZhidNative.ZHID_REPORT_FEATURE,
    }

    /// <summary>The records of a report descriptor, as the library rebuilds it (see zhid/reports.h).</summary>
    public static class HidReports
    {
        public const ushort AnyCollection = ZhidNative.ZHID_ANY_COLLECTION;

        internal static byte[] Descriptor(Func<byte[], uint, uint[], bool> call)
        {
            var buffer = new byte[ZhidNative.ZHID_DESCRIPTOR_CAPACITY];
            var length = new uint[1];
            if (!call(buffer, (uint)buffer.Length, length))
                throw HidException.FromLastError();
            Array.Resize(ref buffer, (int)length[0]);
            return buffer;
        }

        // Counts first (a capacity of 0 reads no array), then fills; versioned records
        // carry their size in the first one.
        internal static T[] Records<T>(Func<T[], uint, uint[], bool> call, Func<T> first)
        {
            var count = new uint[1];
            while (true)
            {
                var records = new T[count[0]];
                if (records.Length > 0)
                    records[0] = first();
                uint capacity = (uint)records.Length;
                if (call(records.Length > 0 ? records : null, capacity, count) && count[0] <= capacity)
                {
                    Array.Resize(ref records, (int)count[0]);
                    return records;
                }
                if (count[0] <= capacity || HidLibrary.LastErrorCode != HidError.BadLength)
                    throw HidException.FromLastError();
            }
        }

        internal static ZhidNative.ZHidReport FirstReport()
        {
            var r = new ZhidNative.ZHidReport();
            r.size = (uint)Marshal.SizeOf<ZhidNative.ZHidReport>();
            return r;
        }

        internal static ZhidNative.ZHidReportField FirstField()
        {
            var f = new ZhidNative.ZHidReportField();
            f.size = (uint)Marshal.SizeOf<ZhidNative.ZHidReportField>();
            f.path = new ZhidNative.ZHidCollection[ZhidNative.ZHID_COLLECTION_DEPTH];
            f.reserved2 = new byte[10];
            return f;
        }
    }

    public enum HidString
    {
        Manufacturer = ZhidNative.ZHID_STRING_MANUFACTURER,
        Product = ZhidNative.ZHID_STRING_PRODUCT,
        SerialNumber = ZhidNative.ZHID_STRING_SERIAL,
    }

    /// <summary>One listed interface, as getSystemHid lists it.</summary>
    public sealed class HidInfo
    {
        public ushort VendorId { get; private set; }
        public ushort ProductId { get; private set; }
        public ushort VersionNumber { get; private set; }
        /// <summary>At most 124 characters: a longer path is cut (HidDevice.Open by identifiers still works).</summary>
        public string DevicePath { get; private set; }
        /// <summary>The product string's first 64 UTF-16 units, each cut to its low byte (Latin-1 here).</summary>
        public string DeviceName { get; private set; }
        public ushort Usage { get; private set; }
        public ushort UsagePage { get; private set; }
        public ushort FeatureReportByteLength { get; private set; }

        internal HidInfo(ZhidNative.ZHidInfo r)
        {
            VendorId = r.vendorID;
            ProductId = r.productID;
            VersionNumber = r.versionNumber;
            DevicePath = Utf8.Latin1(r.devicePath);
            DeviceName = Utf8.Latin1(r.deviceName);
            Usage = r.usage;
            UsagePage = r.usagePage;
            FeatureReportByteLength = r.featureReportByteLength;
        }

        internal static HidInfo At(IntPtr record)
        {
            return new HidInfo(Marshal.PtrToStructure<ZhidNative.ZHidInfo>(record));
        }
    }

    /// <summary>A device's report lengths (each counting the report-ID byte), capability counts and report IDs.</summary>
    public sealed class HidLayout
    {
        public ushort Usage { get; private set; }
        public ushort UsagePage { get; private set; }
        public ushort InputReportByteLength { get; private set; }
        public ushort OutputReportByteLength { get; private set; }
        public ushort FeatureReportByteLength { get; private set; }
        public ushort InputValueCaps { get; private set; }
        public ushort InputButtonCaps { get; private set; }
        public ushort OutputValueCaps { get; private set; }
        public ushort OutputButtonCaps { get; private set; }
        public ushort FeatureValueCaps { get; private set; }
        public ushort FeatureButtonCaps { get; private set; }
        public byte[] InputReportIds { get; private set; }
        public byte[] OutputReportIds { get; private set; }
        public byte[] FeatureReportIds { get; private set; }

        internal static ZhidNative.ZHidLayout Empty()
        {
            var l = new ZhidNative.ZHidLayout();
            l.size = (uint)Marshal.SizeOf<ZhidNative.ZHidLayout>();
            l.inputReportIds = new byte[256];
            l.outputReportIds = new byte[256];
            l.featureReportIds = new byte[256];
            return l;
        }

        internal HidLayout(ZhidNative.ZHidLayout l)
        {
            Usage = l.usage;
            UsagePage = l.usagePage;
            InputReportByteLength = l.inputReportByteLength;
            OutputReportByteLength = l.outputReportByteLength;
            FeatureReportByteLength = l.featureReportByteLength;
            InputValueCaps = l.inputValueCaps;
            InputButtonCaps = l.inputButtonCaps;
            OutputValueCaps = l.outputValueCaps;
            OutputButtonCaps = l.outputButtonCaps;
            FeatureValueCaps = l.featureValueCaps;
            FeatureButtonCaps = l.featureButtonCaps;
            InputReportIds = Head(l.inputReportIds, l.inputReportIdCount);
            OutputReportIds = Head(l.outputReportIds, l.outputReportIdCount);
            FeatureReportIds = Head(l.featureReportIds, l.featureReportIdCount);
        }

        static byte[] Head(byte[] ids, int count)
        {
            var head = new byte[Math.Min(count, ids.Length)];
            Array.Copy(ids, head, head.Length);
            return head;
        }
    }

    /// <summary>A console line of the library, as HidLibrary.ConsoleLine delivers it.</summary>
    public sealed class HidConsoleLineEventArgs : EventArgs
    {
        /// <summary>The line's bytes without its line end (they may hold a zero byte).</summary>
        public byte[] Bytes { get; private set; }
        /// <summary>The bytes read as UTF-8.</summary>
        public string Text { get { return Encoding.UTF8.GetString(Bytes); } }

        internal HidConsoleLineEventArgs(byte[] bytes) { Bytes = bytes; }
    }

    /// <summary>What the library as a whole does: version, listing, path queries, errors, console lines.</summary>
    public static class HidLibrary
    {
        /// <summary>major * 10000 + minor * 100 + patch of the loaded DLL.</summary>
        public static uint Version { get { return ZhidNative.getLibraryVersion(); } }
        public static string VersionString { get { return Utf8.FromZeroTerminated(ZhidNative.getLibraryVersionString()); } }

        /// <summary>The calling thread's last error code and text (meaningful right after a failure).</summary>
        public static uint LastErrorCode { get { return ZhidNative.getLastErrorCode(); } }
        /// <summary>The platform's code behind the calling thread's last error (0 for the library's own refusals).</summary>
        public static uint LastPlatformErrorCode { get { return ZhidNative.getLastPlatformErrorCode(); } }
        public static string LastErrorText
        {
            get
            {
                uint length = ZhidNative.getLastErrorText(null, 0);
                var text = new byte[length + 1];
                ZhidNative.getLastErrorText(text, (uint)text.Length);
                return Utf8.FromBytes(text);
            }
        }

        /// <summary>Every present HID interface (the walk prints its listing lines as it goes).</summary>
        public static IReadOnlyList<HidInfo> List()
        {
            IntPtr none = IntPtr.Zero;
            ushort count;
            if (!ZhidNative.getSystemHid(ref none, 0, out count))
                throw HidException.FromLastError();
            int size = Marshal.SizeOf<ZhidNative.ZHidInfo>();
            while (true)
            {
                // Room for a few more: interfaces may arrive between the two walks.
                ushort capacity = (ushort)Math.Min(ushort.MaxValue, count + 8);
                IntPtr records = Marshal.AllocHGlobal(size * capacity);
                try
                {
                    IntPtr list = records;
                    if (!ZhidNative.getSystemHid(ref list, capacity, out count))
                        throw HidException.FromLastError();
                    if (count > capacity && capacity < ushort.MaxValue)
                        continue;
                    var result = new List<HidInfo>(Math.Min(count, capacity));
                    for (int i = 0; i < Math.Min(count, capacity); ++i)
                        result.Add(HidInfo.At(records + i * size));
                    return result;
                }
                finally
                {
                    Marshal.FreeHGlobal(records);
                }
            }
        }

        /// <summary>A string of the interface at path ("" when the device has none).</summary>
        public static string GetString(string path, HidString which)
        {
            var text = new byte[ZhidNative.ZHID_STRING_CAPACITY];
            if (!ZhidNative.getPathString(Utf8.Terminated(path), (int)which, text, (uint)text.Length))
                throw HidException.FromLastError();
            return Utf8.FromBytes(text);
        }

        /// <summary>The report descriptor of the interface at path, rebuilt from what the parser tells.</summary>
        public static byte[] GetReportDescriptor(string path)
        {
            var p = Utf8.Terminated(path);
            return HidReports.Descriptor((b, c, l) => ZhidNative.getPathReportDescriptor(p, b, c, out l[0]));
        }

        /// <summary>Its reports, one per type and ID.</summary>
        public static ZhidNative.ZHidReport[] GetReports(string path)
        {
            var p = Utf8.Terminated(path);
            return HidReports.Records((r, c, n) => ZhidNative.getPathReports(p, r, c, out n[0]), HidReports.FirstReport);
        }

        /// <summary>Its fields, in report order.</summary>
        public static ZhidNative.ZHidReportField[] GetReportFields(string path)
        {
            var p = Utf8.Terminated(path);
            return HidReports.Records((f, c, n) => ZhidNative.getPathReportFields(p, f, c, out n[0]), HidReports.FirstField);
        }

        public static HidLayout GetLayout(string path)
        {
            var layout = HidLayout.Empty();
            if (!ZhidNative.getPathLayout(Utf8.Terminated(path), ref layout))
                throw HidException.FromLastError();
            return new HidLayout(layout);
        }

        /// <summary>The interface at path opened for overlapped writing, for SendFeatureRaw and ReadFeatureRaw.</summary>
        public static SafeFileHandle OpenRaw(string path)
        {
            IntPtr handle = ZhidNative.initDevice4(Utf8.Terminated(path));
            if (handle == IntPtr.Zero)
                throw HidException.FromLastError();
            return new SafeFileHandle(handle, true);
        }

        /// <summary>Sends report as it is (byte 0 its report ID).</summary>
        public static void SendFeatureRaw(SafeFileHandle handle, byte[] report)
        {
            WithRaw(handle, h => ZhidNative.sendFeature1(h, report, (uint)report.Length));
        }

        /// <summary>Fills report, whose byte 0 the host sets to the report ID.</summary>
        public static void ReadFeatureRaw(SafeFileHandle handle, byte[] report)
        {
            WithRaw(handle, h => ZhidNative.readFeature1(h, report, (uint)report.Length));
        }

        static void WithRaw(SafeFileHandle handle, Func<IntPtr, bool> call)
        {
            bool added = false;
            try
            {
                handle.DangerousAddRef(ref added);
                if (!call(handle.DangerousGetHandle()))
                    throw HidException.FromLastError();
            }
            finally
            {
                if (added) handle.DangerousRelease();
            }
        }

        static readonly object sinkGate = new object();
        // Set with the library for the life of the process, so never collected while it may be called.
        static readonly ZhidNative.ZHidConsoleSink sink = OnConsoleLine;
        static EventHandler<HidConsoleLineEventArgs> consoleLine;

        /// <summary>
        /// The library's console lines, instead of standard output while a handler is
        /// attached. Raised on the thread that prints the line: the caller's own thread for
        /// most calls, a library thread for lines of a watch's walk, the finalizer thread for
        /// a device that was not disposed. A handler must not throw: an exception cannot
        /// cross the library, so it is caught and dropped (ConsoleLineFailure keeps the last).
        /// </summary>
        public static event EventHandler<HidConsoleLineEventArgs> ConsoleLine
        {
            add
            {
                lock (sinkGate)
                {
                    bool first = consoleLine == null;
                    consoleLine += value;
                    if (first && consoleLine != null)
                        ZhidNative.setConsoleSink(sink, IntPtr.Zero);
                }
            }
            remove
            {
                lock (sinkGate)
                {
                    if (consoleLine == null)
                        return;
                    consoleLine -= value;
                    if (consoleLine == null)
                        ZhidNative.setConsoleSink(null, IntPtr.Zero);
                }
            }
        }

        public static Exception ConsoleLineFailure { get; private set; }

        static void OnConsoleLine(IntPtr line, uint length, IntPtr context)
        {
            try
            {
                var handlers = Volatile.Read(ref consoleLine);
                if (handlers == null)
                    return;
                var bytes = new byte[length];
                Marshal.Copy(line, bytes, 0, (int)length);
                handlers(null, new HidConsoleLineEventArgs(bytes));
            }
            catch (Exception e)
            {
                ConsoleLineFailure = e;
            }
        }
    }

    /// <summary>
    /// An open HID interface. It owns the library's device object: Dispose (or, failing
    /// that, the finalizer) destroys it once; Dispose again does nothing, and any other
    /// call after it throws ObjectDisposedException. Threads as the library has them: one
    /// thread may read while any number send; a Dispose waits for calls in progress.
    /// StartReading reads in the background instead: InputReport and ReadingEnded are
    /// raised on a thread of the library's, never the caller's, one at a time; a handler
    /// that touches a UI must hand over to the UI's thread itself. A reading device stays
    /// alive until StopReading or Dispose, referenced or not.
    /// </summary>
    public sealed class HidDevice : IDisposable
    {
        sealed class DeviceHandle : SafeHandle
        {
            public DeviceHandle() : base(IntPtr.Zero, true) { }
            public override bool IsInvalid { get { return handle == IntPtr.Zero; } }
            protected override bool ReleaseHandle() { return ZhidNative.destroyDevice(handle); }
            public static DeviceHandle Of(IntPtr device)
            {
                var h = new DeviceHandle();
                h.SetHandle(device);
                return h;
            }
        }

        readonly DeviceHandle device;

        HidDevice(IntPtr pointer) { device = DeviceHandle.Of(pointer); }

        static HidDevice Made(IntPtr pointer)
        {
            if (pointer == IntPtr.Zero)
                throw HidException.FromLastError();
            return new HidDevice(pointer);
        }

        static bool TryMade(IntPtr pointer, out HidDevice device)
        {
            device = pointer == IntPtr.Zero ? null : new HidDevice(pointer);
            return device != null;
        }

        /// <summary>The first interface with these identifiers (initDevice).</summary>
        public static HidDevice Open(ushort vendorId, ushort productId, ushort usage, ushort usagePage)
        {
            return Made(ZhidNative.initDevice(vendorId, productId, usage, usagePage));
        }

        /// <summary>As Open; a nonzero featureReportLength must also match (initDevice2).</summary>
        public static HidDevice Open(ushort vendorId, ushort productId, ushort usage, ushort usagePage, ushort featureReportLength)
        {
            return Made(ZhidNative.initDevice2(vendorId, productId, usage, usagePage, featureReportLength));
        }

        /// <summary>The interface at path, queried directly (openDevice).</summary>
        public static HidDevice Open(string path)
        {
            return Made(ZhidNative.openDevice(Utf8.Terminated(path)));
        }

        /// <summary>The listed interface whose path equals path, without regard to case (initDevice3).</summary>
        public static HidDevice Find(string path)
        {
            return Made(ZhidNative.initDevice3(Utf8.Terminated(path)));
        }

        /// <summary>Open, false when no interface matched or it could not be opened (HidLibrary.LastErrorCode says why).</summary>
        public static bool TryOpen(ushort vendorId, ushort productId, ushort usage, ushort usagePage, out HidDevice device)
        {
            return TryMade(ZhidNative.initDevice(vendorId, productId, usage, usagePage), out device);
        }

        public static bool TryOpen(string path, out HidDevice device)
        {
            return TryMade(ZhidNative.openDevice(Utf8.Terminated(path)), out device);
        }

        public bool IsDisposed { get { return device.IsClosed; } }

        /// <summary>Stops a reading first; not from inside its handlers (StopReading is).</summary>
        public void Dispose()
        {
            if (readingThread == Thread.CurrentThread.ManagedThreadId)
                throw new InvalidOperationException("a device is disposed outside its reading's handlers");
            lock (readingGate)
            {
                if (!device.IsClosed && readers.Count > 0)
                    With(d => ZhidNative.stopReading(d));
                device.Dispose();
                ReleaseReaders();
            }
        }

        // Background reading. Each started reading's delegate stays in readers, and the device
        // in self, until a stopReading from outside the callbacks has returned: only then can
        // no call come.
        readonly object readingGate = new object();
        readonly List<ZhidNative.ZHidInputCallback> readers = new List<ZhidNative.ZHidInputCallback>();
        GCHandle self;
        volatile int readingThread;

        /// <summary>Each input report read in the background, report ID first.</summary>
        public event EventHandler<HidInputReportEventArgs> InputReport;
        /// <summary>The reading ended by itself (device removed, a read failed); Error says why.</summary>
        public event EventHandler<HidReadingEndedEventArgs> ReadingEnded;
        /// <summary>The exception that left a handler and ended the reading, or null.</summary>
        public Exception ReadingFailure { get; private set; }

        /// <summary>Starts reading input reports in the background (startReading); another read
        /// meanwhile throws HidError.Reading, writes may run. Throws HidException with HidError.Reading when a reading runs.</summary>
        public void StartReading()
        {
            lock (readingGate)
            {
                ZhidNative.ZHidInputCallback reader = OnInput;
                readers.Add(reader);
                if (!self.IsAllocated)
                    self = GCHandle.Alloc(this);
                ReadingFailure = null;
                if (!With(d => ZhidNative.startReading(d, reader, IntPtr.Zero)))
                {
                    var failure = HidException.FromLastError();
                    readers.Remove(reader);
                    if (readers.Count == 0)
                        ReleaseReaders();
                    throw failure;
                }
            }
        }

        /// <summary>Ends the reading (stopReading). From another thread it waits for a handler in
        /// progress, and no event comes after it returns; from inside a handler, that event is the last.</summary>
        public void StopReading()
        {
            if (readingThread == Thread.CurrentThread.ManagedThreadId)
            {
                // Returns at once; the delegate in progress must outlive this call.
                With(d => ZhidNative.stopReading(d));
                return;
            }
            lock (readingGate)
            {
                With(d => ZhidNative.stopReading(d));
                ReleaseReaders();
            }
        }

        void ReleaseReaders()
        {
            readers.Clear();
            if (self.IsAllocated)
                self.Free();
        }

        void OnInput(IntPtr d, IntPtr report, uint length, IntPtr context)
        {
            readingThread = Thread.CurrentThread.ManagedThreadId;
            try
            {
                if (report == IntPtr.Zero)
                {
                    var ended = ReadingEnded;
                    var error = HidException.FromLastError();
                    if (ended != null)
                        ended(this, new HidReadingEndedEventArgs(error));
                    return;
                }
                var bytes = new byte[length];
                Marshal.Copy(report, bytes, 0, (int)length);
                var handler = InputReport;
                if (handler != null)
                    handler(this, new HidInputReportEventArgs(bytes));
            }
            catch (Exception e)
            {
                ReadingFailure = e;
                if (report != IntPtr.Zero)
                    ZhidNative.stopReading(d);
            }
            finally
            {
                readingThread = 0;
            }
        }

        /// <summary>The number of input reports the system keeps for the device (get/setInputBufferCount).</summary>
        public int InputBufferCount
        {
            get
            {
                uint count = 0;
                Check(d => ZhidNative.getInputBufferCount(d, out count));
                return (int)count;
            }
            set { Check(d => ZhidNative.setInputBufferCount(d, (uint)value)); }
        }

        // Holds the device object for the call: a Dispose meanwhile waits for it.
        T With<T>(Func<IntPtr, T> call)
        {
            bool added = false;
            try
            {
                device.DangerousAddRef(ref added);
                return call(device.DangerousGetHandle());
            }
            catch (ObjectDisposedException)
            {
                throw new ObjectDisposedException(nameof(HidDevice));
            }
            finally
            {
                if (added) device.DangerousRelease();
            }
        }

        void Check(Func<IntPtr, bool> call)
        {
            if (!With(call))
                throw HidException.FromLastError();
        }

        /// <summary>Sends payload (fewer bytes than the feature report) behind the device's report ID.</summary>
        public void SendFeature(byte[] payload)
        {
            Check(d => ZhidNative.sendFeature(d, payload, (uint)payload.Length));
        }

        /// <summary>The feature report of the device's report ID without that ID.</summary>
        public byte[] ReadFeature()
        {
            var buffer = new byte[2048];
            uint length = 0;
            Check(d => ZhidNative.readFeature(d, buffer, out length));
            return Head(buffer, length);
        }

        /// <summary>Writes report (byte 0 its report ID) as it is; returns the count written.</summary>
        public int Write(byte[] report)
        {
            uint written = 0;
            Check(d => ZhidNative.writeData(d, report, (uint)report.Length, out written));
            return (int)written;
        }

        /// <summary>Waits for the next input report, up to length bytes of it.</summary>
        public byte[] Read(int length)
        {
            var buffer = new byte[length];
            uint read = 0;
            Check(d => ZhidNative.readData(d, buffer, (uint)length, out read));
            return Head(buffer, read);
        }

        /// <summary>The next input report, or null when none came within timeoutMs
        /// (0: only one already there; Timeout.Infinite: no limit).</summary>
        public byte[] Read(int length, int timeoutMs)
        {
            var buffer = new byte[length];
            int count;
            return TryRead(buffer, timeoutMs, out count) ? Head(buffer, (uint)count) : null;
        }

        /// <summary>The next input report into buffer; false when none came within timeoutMs
        /// (nothing consumed, the device still usable).</summary>
        public bool TryRead(byte[] buffer, int timeoutMs, out int count)
        {
            uint wait = Wait(timeoutMs);
            uint read = 0;
            int got = With(d => ZhidNative.readDataTimeout(d, buffer, (uint)buffer.Length, out read, wait));
            if (got == ZhidNative.ZHID_READ_FAILED)
                throw HidException.FromLastError();
            count = (int)read;
            return got == ZhidNative.ZHID_READ_DATA;
        }

        /// <summary>Write with a timeout (Timeout.Infinite: no limit); false when the device did
        /// not take the report in time (it was withdrawn: nothing written, the device still usable).</summary>
        public bool TryWrite(byte[] report, int timeoutMs, out int written)
        {
            uint wait = Wait(timeoutMs);
            uint count = 0;
            int got = With(d => ZhidNative.writeDataTimeout(d, report, (uint)report.Length, out count, wait));
            return Written(got, count, out written);
        }

        /// <summary>WriteByReportId with a timeout, as TryWrite.</summary>
        public bool TryWriteByReportId(byte reportId, byte[] payload, int timeoutMs, out int written)
        {
            uint wait = Wait(timeoutMs);
            uint count = 0;
            int got = With(d => ZhidNative.writeDataByReportIdTimeout(d, reportId, payload, (uint)payload.Length, out count, wait));
            return Written(got, count, out written);
        }

        static bool Written(int got, uint count, out int written)
        {
            if (got == ZhidNative.ZHID_READ_FAILED)
                throw HidException.FromLastError();
            written = (int)count;
            return got == ZhidNative.ZHID_READ_DATA;
        }

        public void SendOutputReport(byte reportId, byte[] payload)
        {
            Check(d => ZhidNative.sendOutputReport(d, reportId, payload, (uint)payload.Length));
        }

        /// <summary>The input report of reportId, whole (report ID first); length must hold it.</summary>
        public byte[] ReadInputReport(byte reportId, int length)
        {
            var buffer = new byte[length];
            Check(d => ZhidNative.readInputReport(d, reportId, buffer, (uint)length));
            return buffer;
        }

        /// <summary>payload as one report behind reportId; returns the count written (with the ID byte).</summary>
        public int WriteByReportId(byte reportId, byte[] payload)
        {
            uint written = 0;
            Check(d => ZhidNative.writeDataByReportId(d, reportId, payload, (uint)payload.Length, out written));
            return (int)written;
        }

        /// <summary>length bytes after byte 0 of one report (zeros where it was short); read: the
        /// count read with byte 0.</summary>
        public byte[] ReadByReportId(byte reportId, int length, out int read)
        {
            var buffer = new byte[length];
            uint count = 0;
            Check(d => ZhidNative.readDataByReportId(d, reportId, buffer, (uint)length, out count));
            read = (int)count;
            return buffer;
        }

        /// <summary>data cut into reports of packetSize payload bytes behind reportId, the last filled with zeros.</summary>
        public void WriteByPackage(byte reportId, byte[] data, int packetSize)
        {
            Check(d => ZhidNative.writeDataByPackage(d, reportId, data, (uint)data.Length, (uint)packetSize));
        }

        /// <summary>The payloads of count reports of packetSize payload bytes, back to back.</summary>
        public byte[] ReadByPackage(byte reportId, int packetSize, int count)
        {
            var buffer = new byte[packetSize * count];
            Check(d => ZhidNative.readDataByPackage(d, reportId, buffer, (uint)packetSize, (uint)count));
            return buffer;
        }

        /// <summary>A string of the device ("" when it has none).</summary>
        public string GetString(HidString which)
        {
            var text = new byte[ZhidNative.ZHID_STRING_CAPACITY];
            Check(d => ZhidNative.getDeviceString(d, (int)which, text, (uint)text.Length));
            return Utf8.FromBytes(text);
        }

        public string Manufacturer { get { return GetString(HidString.Manufacturer); } }
        public string Product { get { return GetString(HidString.Product); } }
        public string SerialNumber { get { return GetString(HidString.SerialNumber); } }

        /// <summary>The report descriptor, rebuilt from what the parser tells (zhid/reports.h says what it keeps).</summary>
        public byte[] GetReportDescriptor()
        {
            return With(d => HidReports.Descriptor((b, c, l) => ZhidNative.getReportDescriptor(d, b, c, out l[0])));
        }

        /// <summary>The reports, one per type and ID: input, output, feature, IDs ascending.</summary>
        public ZhidNative.ZHidReport[] GetReports()
        {
            return With(d => HidReports.Records((r, c, n) => ZhidNative.getReports(d, r, c, out n[0]), HidReports.FirstReport));
        }

        /// <summary>The fields, in report order, each report's by bit offset.</summary>
        public ZhidNative.ZHidReportField[] GetReportFields()
        {
            return With(d => HidReports.Records((f, c, n) => ZhidNative.getReportFields(d, f, c, out n[0]), HidReports.FirstField));
        }

        /// <summary>The length of a report, ID byte counted.</summary>
        public int GetReportLength(HidReportType type, byte reportId)
        {
            uint length = 0;
            Check(d => ZhidNative.getReportLength(d, (byte)type, reportId, out length));
            return (int)length;
        }

        /// <summary>Feature report reportId with payload after its ID byte, zeros after it.</summary>
        public void SetFeatureReport(byte reportId, byte[] payload)
        {
            Check(d => ZhidNative.setFeatureReport(d, reportId, payload, (uint)payload.Length));
        }

        /// <summary>Feature report reportId, ID byte first.</summary>
        public byte[] GetFeatureReport(byte reportId)
        {
            var buffer = new byte[GetReportLength(HidReportType.Feature, reportId)];
            uint length = 0;
            Check(d => ZhidNative.getFeatureReport(d, reportId, buffer, (uint)buffer.Length, out length));
            return Head(buffer, length);
        }

        /// <summary>Output report reportId by a plain write: payload after the ID byte, zeros after it.</summary>
        public void WriteOutputReport(byte reportId, byte[] payload)
        {
            Check(d => ZhidNative.writeOutputReport(d, reportId, payload, (uint)payload.Length));
        }

        /// <summary>The next input report, ID byte first, cut to its length; false when none came
        /// within timeoutMs.</summary>
        public bool TryReadReport(int timeoutMs, out byte reportId, out byte[] report)
        {
            uint wait = Wait(timeoutMs);
            var buffer = new byte[2048];
            byte id = 0;
            uint length = 0;
            int got = With(d => ZhidNative.readReportTimeout(d, buffer, (uint)buffer.Length, out id, out length, wait));
            if (got == ZhidNative.ZHID_READ_FAILED)
                throw HidException.FromLastError();
            reportId = id;
            report = got == ZhidNative.ZHID_READ_DATA ? Head(buffer, length) : null;
            return got == ZhidNative.ZHID_READ_DATA;
        }

        /// <summary>Report reportId of type as the parser makes it: ID byte, null values, zeros.</summary>
        public byte[] InitializeReport(HidReportType type, byte reportId)
        {
            var buffer = new byte[GetReportLength(type, reportId)];
            uint length = 0;
            Check(d => ZhidNative.initializeReport(d, (byte)type, reportId, buffer, (uint)buffer.Length, out length));
            return Head(buffer, length);
        }

        /// <summary>A value field's logical value in report (linkCollection: a field's, or HidReports.AnyCollection).</summary>
        public long GetUsageValue(HidReportType type, ushort usagePage, ushort linkCollection, ushort usage, byte[] report)
        {
            long value = 0;
            Check(d => ZhidNative.getUsageValue(d, (byte)type, usagePage, linkCollection, usage, report, (uint)report.Length, out value));
            return value;
        }

        public void SetUsageValue(HidReportType type, ushort usagePage, ushort linkCollection, ushort usage, long value, byte[] report)
        {
            Check(d => ZhidNative.setUsageValue(d, (byte)type, usagePage, linkCollection, usage, value, report, (uint)report.Length));
        }

        /// <summary>A value field scaled to its physical range, as the parser scales it.</summary>
        public int GetScaledUsageValue(HidReportType type, ushort usagePage, ushort linkCollection, ushort usage, byte[] report)
        {
            int value = 0;
            Check(d => ZhidNative.getScaledUsageValue(d, (byte)type, usagePage, linkCollection, usage, report, (uint)report.Length, out value));
            return value;
        }

        public void SetScaledUsageValue(HidReportType type, ushort usagePage, ushort linkCollection, ushort usage, int value, byte[] report)
        {
            Check(d => ZhidNative.setScaledUsageValue(d, (byte)type, usagePage, linkCollection, usage, value, report, (uint)report.Length));
        }

        /// <summary>The buttons of usagePage that are on in report.</summary>
        public ushort[] GetUsages(HidReportType type, ushort usagePage, ushort linkCollection, byte[] report)
        {
            return With(d => HidReports.Records((u, c, n) => ZhidNative.getUsages(d, (byte)type, usagePage, linkCollection, report,
                                                                                  (uint)report.Length, u, c, out n[0]),
                                                () => (ushort)0));
        }

        public void SetUsages(HidReportType type, ushort usagePage, ushort linkCollection, ushort[] usages, byte[] report)
        {
            Check(d => ZhidNative.setUsages(d, (byte)type, usagePage, linkCollection, usages, (uint)usages.Length, report, (uint)report.Length));
        }

        public void UnsetUsages(HidReportType type, ushort usagePage, ushort linkCollection, ushort[] usages, byte[] report)
        {
            Check(d => ZhidNative.unsetUsages(d, (byte)type, usagePage, linkCollection, usages, (uint)usages.Length, report, (uint)report.Length));
        }

        public HidLayout GetLayout()
        {
            var layout = HidLayout.Empty();
            Check(d => ZhidNative.getDeviceLayout(d, ref layout));
            return new HidLayout(layout);
        }

        /// <summary>False once the interface was found removed (no device I/O).</summary>
        public bool IsPresent { get { return With(d => ZhidNative.isDevicePresent(d)); } }

        static uint Wait(int timeoutMs)
        {
            if (timeoutMs == Timeout.Infinite)
                return ZhidNative.ZHID_INFINITE;
            if (timeoutMs < 0)
                throw new ArgumentOutOfRangeException(nameof(timeoutMs));
            return (uint)timeoutMs;
        }

        static byte[] Head(byte[] buffer, uint count)
        {
            var head = new byte[Math.Min(count, (uint)buffer.Length)];
            Array.Copy(buffer, head, head.Length);
            return head;
        }
    }

    public sealed class HidInputReportEventArgs : EventArgs
    {
        /// <summary>The whole report as read, report ID first.</summary>
        public byte[] Report { get; private set; }

        internal HidInputReportEventArgs(byte[] report) { Report = report; }
    }

    public sealed class HidReadingEndedEventArgs : EventArgs
    {
        /// <summary>Why the reading ended: Code HidError.DeviceRemoved for a removal.</summary>
        public HidException Error { get; private set; }

        internal HidReadingEndedEventArgs(HidException error) { Error = error; }
    }

    public sealed class HidWatchEventArgs : EventArgs
    {
        /// <summary>The interface's record as the listing builds it (its DevicePath may be cut).</summary>
        public HidInfo Info { get; private set; }
        /// <summary>The whole interface path.</summary>
        public string Path { get; private set; }

        internal HidWatchEventArgs(HidInfo info, string path) { Info = info; Path = path; }
    }

    /// <summary>
    /// Arrivals and removals of HID interfaces as events. Attach handlers, then Start.
    /// The events are raised on a thread of the library's, never the one that called
    /// Start, one at a time; a handler that touches a UI must hand over to the UI's thread
    /// itself. Dispose ends the watch: from another thread it waits for a handler in
    /// progress, and no event comes after it returns; from inside a handler, that event
    /// is the last. A started watcher stays alive until it is disposed, referenced or not.
    /// An exception thrown by a handler ends the watch; Failure gives it.
    /// </summary>
    public sealed class HidWatcher : IDisposable
    {
        // One delegate for every watch, alive for the life of the process.
        static readonly ZhidNative.ZHidWatchCallback callback = OnChanged;

        readonly ZhidNative.ZHidWatchFilter filter;
        readonly object gate = new object();
        IntPtr watch;
        GCHandle self;
        bool started, ended;

        /// <summary>Each identifier that is not 0 must match.</summary>
        public HidWatcher(ushort vendorId = 0, ushort productId = 0, ushort usage = 0, ushort usagePage = 0)
        {
            filter.vendorID = vendorId;
            filter.productID = productId;
            filter.usage = usage;
            filter.usagePage = usagePage;
        }

        public event EventHandler<HidWatchEventArgs> Arrived;
        public event EventHandler<HidWatchEventArgs> Removed;

        /// <summary>The exception that left a handler and ended the watch, or null.</summary>
        public Exception Failure { get; private set; }

        /// <summary>Starts reporting; presentFirst: first the interfaces present now, as arrivals.
        /// Every arrival after Start returns is reported.</summary>
        public void Start(bool presentFirst = false)
        {
            lock (gate)
            {
                if (started)
                    throw new InvalidOperationException("the watcher was started already");
                started = true;
                self = GCHandle.Alloc(this);
            }
            var f = filter;
            IntPtr w = ZhidNative.watchDevices(ref f, presentFirst ? ZhidNative.ZHID_WATCH_PRESENT_FIRST : 0,
                                               callback, GCHandle.ToIntPtr(self));
            if (w == IntPtr.Zero)
            {
                var failure = HidException.FromLastError();
                lock (gate)
                {
                    ended = true;
                    Release();
                }
                throw failure;
            }
            lock (gate)
                watch = w;
        }

        public void Dispose()
        {
            IntPtr w;
            lock (gate)
            {
                if (!started || ended)
                {
                    if (ended)
                        Release();
                    return;
                }
                ended = true;
                w = watch;
            }
            // Outside the lock: it waits for a handler in progress, which may want the lock.
            ZhidNative.unwatchDevices(w);
            lock (gate)
                Release();
        }

        // Called once no callback can come (or the one in progress is the last).
        void Release()
        {
            if (self.IsAllocated)
                self.Free();
        }

        static void OnChanged(IntPtr w, uint kind, IntPtr info, IntPtr path, IntPtr context)
        {
            var watcher = (HidWatcher)GCHandle.FromIntPtr(context).Target;
            // A call may come before watchDevices returns: a Dispose in it needs the watch.
            lock (watcher.gate)
                if (watcher.watch == IntPtr.Zero)
                    watcher.watch = w;
            try
            {
                var args = new HidWatchEventArgs(HidInfo.At(info), Utf8.FromZeroTerminated(path));
                var handler = kind == ZhidNative.ZHID_WATCH_ARRIVAL ? watcher.Arrived : watcher.Removed;
                if (handler != null)
                    handler(watcher, args);
            }
            catch (Exception e)
            {
                lock (watcher.gate)
                {
                    watcher.Failure = e;
                    if (watcher.ended)
                        return;
                    watcher.ended = true;
                }
                // From its own callback: returns at once, and this call is the last.
                ZhidNative.unwatchDevices(w);
            }
        }
    }

    /// <summary>UTF-8 and byte strings of the library.</summary>
    static class Utf8
    {
        public static byte[] Terminated(string s)
        {
            if (s == null)
                return null;
            var bytes = new byte[Encoding.UTF8.GetByteCount(s) + 1];
            Encoding.UTF8.GetBytes(s, 0, s.Length, bytes, 0);
            return bytes;
        }

        static int Length(byte[] bytes)
        {
            int n = Array.IndexOf(bytes, (byte)0);
            return n < 0 ? bytes.Length : n;
        }

        public static string FromBytes(byte[] bytes) { return Encoding.UTF8.GetString(bytes, 0, Length(bytes)); }

        public static string Latin1(byte[] bytes)
        {
            var text = new StringBuilder();
            for (int i = 0; i < Length(bytes); ++i)
                text.Append((char)bytes[i]);
            return text.ToString();
        }

        public static string FromZeroTerminated(IntPtr p)
        {
            if (p == IntPtr.Zero)
                return null;
            int n = 0;
            while (Marshal.ReadByte(p, n) != 0)
                ++n;
            var bytes = new byte[n];
            Marshal.Copy(p, bytes, 0, n);
            return Encoding.UTF8.GetString(bytes);
        }
    }
}
