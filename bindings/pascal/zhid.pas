{ zhid for Free Pascal and Delphi: the flat interface of zhid.dll and a small class
  layer over it. Add this unit to the uses clause; the DLL of the program's architecture
  is loaded as zhid.dll (beside the program or on PATH).

  The declarations follow zhid/zhid.h one to one: the C calling convention (cdecl),
  one-byte Boolean, packed records, UTF-8 strings as PAnsiChar. The class layer:
  TZHidDevice (an open device; Free releases it), TZHidWatcher (arrivals and removals as
  events), the listing and path queries as functions, failures as EZHidError with the
  library's code and text.

  The watch and the console sink call Pascal code on threads of the library's; so that
  the RTL serves them (thread variables, a locked heap), this unit puts the RTL in its
  multithreaded state when it initialises. }
unit zhid;

{$ifdef FPC}
  {$mode delphi}
  {$H+}
{$endif}

interface

uses
  SysUtils, Windows;

const
  zhidDll = 'zhid.dll';

  ZHID_READ_DATA = 1;
  ZHID_READ_TIMEOUT = 0;
  ZHID_READ_FAILED = -1;
  ZHID_INFINITE = Cardinal($FFFFFFFF);

  ZHID_STRING_MANUFACTURER = 1;
  ZHID_STRING_PRODUCT = 2;
  ZHID_STRING_SERIAL = 3;
  ZHID_STRING_CAPACITY = 768;

  ZHID_REPORT_INPUT = 0;
  ZHID_REPORT_OUTPUT = 1;
  ZHID_REPORT_FEATURE = 2;
  ZHID_FIELD_CONSTANT = $0001;
  ZHID_FIELD_VARIABLE = $0002;
  ZHID_FIELD_RELATIVE = $0004;
  ZHID_FIELD_WRAP = $0008;
  ZHID_FIELD_NONLINEAR = $0010;
  ZHID_FIELD_NO_PREFERRED = $0020;
  ZHID_FIELD_NULL_STATE = $0040;
  ZHID_FIELD_VOLATILE = $0080;
  ZHID_FIELD_BUFFERED_BYTES = $0100;
  ZHID_COLLECTION_PHYSICAL = 0;
  ZHID_COLLECTION_APPLICATION = 1;
  ZHID_COLLECTION_LOGICAL = 2;
  ZHID_COLLECTION_REPORT = 3;
  ZHID_COLLECTION_NAMED_ARRAY = 4;
  ZHID_COLLECTION_USAGE_SWITCH = 5;
  ZHID_COLLECTION_USAGE_MODIFIER = 6;
  ZHID_COLLECTION_DEPTH = 8;
  ZHID_ANY_COLLECTION = $FFFF;
  ZHID_DESCRIPTOR_CAPACITY = 65535;

  ZHID_WATCH_ARRIVAL = 1;
  ZHID_WATCH_REMOVAL = 2;
  ZHID_WATCH_PRESENT_FIRST = 1;

  { The library's own error codes; other codes are the platform's. }
  ZHID_ERROR_NOT_RUNNING = Cardinal($20000001);
  ZHID_ERROR_RUNNING = Cardinal($20000002);
  ZHID_ERROR_BAD_LENGTH = Cardinal($20000003);
  ZHID_ERROR_NULL_POINTER = Cardinal($20000004);
  ZHID_ERROR_NO_MEMORY = Cardinal($20000005);
  ZHID_ERROR_NOT_FOUND = Cardinal($20000006);
  ZHID_ERROR_TIMEOUT = Cardinal($20000007);
  ZHID_ERROR_BAD_ARGUMENT = Cardinal($20000008);
  ZHID_ERROR_PARTIAL_WRITE = Cardinal($20000009);
  ZHID_ERROR_NO_SUCH_REPORT = Cardinal($2000000A);
  ZHID_ERROR_DEVICE_REMOVED = Cardinal($2000000B);
  ZHID_ERROR_READING = Cardinal($2000000C);

type
  { Opaque objects of the library. }
  PZHidDevice = type Pointer;
  PZHidWatch = type Pointer;
  { The platform's file handle, from initDevice4; the host closes it (CloseHandle). }
  ZHidRawHandle = Pointer;

  { One listed interface, 262 bytes. devicePath and deviceName are zero-terminated; the
    name holds each UTF-16 unit's low byte. }
  PZHidInfo = ^TZHidInfo;
  TZHidInfo = packed record
    vendorID: Word;
    productID: Word;
    versionNumber: Word;
    devicePath: array[0..124] of AnsiChar;
    deviceName: array[0..124] of AnsiChar;
    usage: Word;
    usagePage: Word;
    featureReportByteLength: Word;
  end;
  PZHidInfoArray = ^TZHidInfo;

  { A report layout, 800 bytes in this version: set size to SizeOf(TZHidLayout) first. }
  PZHidLayout = ^TZHidLayout;
  TZHidLayout = packed record
    size: Cardinal;
    usage: Word;
    usagePage: Word;
    inputReportByteLength: Word;
    outputReportByteLength: Word;
    featureReportByteLength: Word;
    inputValueCaps: Word;
    inputButtonCaps: Word;
    outputValueCaps: Word;
    outputButtonCaps: Word;
    featureValueCaps: Word;
    featureButtonCaps: Word;
    inputReportIdCount: Word;
    outputReportIdCount: Word;
    featureReportIdCount: Word;
    inputReportIds: array[0..255] of Byte;
    outputReportIds: array[0..255] of Byte;
    featureReportIds: array[0..255] of Byte;
  end;

  { One report of a type and ID, 12 bytes; set size of an array's first record first. }
  PZHidReport = ^TZHidReport;
  TZHidReport = packed record
    size: Cardinal;
    reportType: Byte;
    id: Byte;
    byteLength: Word;
    fieldCount: Word;
    reserved: Word;
  end;

  { One collection of a field's path, 5 bytes. }
  TZHidCollection = packed record
    collectionType: Byte;
    usagePage: Word;
    usage: Word;
  end;

  { One field of a report, 112 bytes; set size of an array's first record first. }
  PZHidReportField = ^TZHidReportField;
  TZHidReportField = packed record
    size: Cardinal;
    reportType: Byte;
    reportId: Byte;
    isButton: Byte;
    isRange: Byte;
    bitOffset: Cardinal;
    bitSize: Word;
    reportCount: Word;
    flags: Word;
    usagePage: Word;
    usageMinimum: Word;
    usageMaximum: Word;
    logicalMinimum: Integer;
    logicalMaximum: Integer;
    physicalMinimum: Integer;
    physicalMaximum: Integer;
    unitValue: Cardinal;
    unitExponent: ShortInt;
    reserved0: Byte;
    linkCollection: Word;
    dataIndexMinimum: Word;
    dataIndexMaximum: Word;
    stringMinimum: Word;
    stringMaximum: Word;
    designatorMinimum: Word;
    designatorMaximum: Word;
    collectionDepth: Byte;
    reserved1: Byte;
    path: array[0..ZHID_COLLECTION_DEPTH - 1] of TZHidCollection;
    reserved2: array[0..9] of Byte;
  end;

  { Which interfaces a watch reports: each field that is not 0 must match. }
  PZHidWatchFilter = ^TZHidWatchFilter;
  TZHidWatchFilter = packed record
    vendorID: Word;
    productID: Word;
    usage: Word;
    usagePage: Word;
  end;

  { Called on a thread of the library's; info and path are valid during the call only. }
  TZHidWatchCallback = procedure(watch: PZHidWatch; event: Cardinal; info: PZHidInfo;
    path: PAnsiChar; context: Pointer); cdecl;
  { Called on the thread that prints; line holds length bytes, valid during the call only. }
  TZHidConsoleSink = procedure(line: PAnsiChar; length: Cardinal; context: Pointer); cdecl;
  { Called on a thread of the library's once per input report (report ID first), valid
    during the call only; a last call with report nil and length 0 tells that the reading
    ended by itself (getLastErrorCode on that thread says why). Must not raise. }
  TZHidInputCallback = procedure(device: PZHidDevice; report: PByte; length: Cardinal;
    context: Pointer); cdecl;

function initDevice(vendorID, productID, usage, usagePage: Word): PZHidDevice; cdecl; external zhidDll;
function initDevice2(vendorID, productID, usage, usagePage, featureReportLength: Word): PZHidDevice; cdecl; external zhidDll;
function initDevice3(path: PAnsiChar): PZHidDevice; cdecl; external zhidDll;
function initDevice4(path: PAnsiChar): ZHidRawHandle; cdecl; external zhidDll;
function destroyDevice(device: PZHidDevice): Boolean; cdecl; external zhidDll;
function sendFeature(device: PZHidDevice; data: PByte; length: Cardinal): Boolean; cdecl; external zhidDll;
function readFeature(device: PZHidDevice; destination: PByte; out length: Cardinal): Boolean; cdecl; external zhidDll;
function sendFeature1(handle: ZHidRawHandle; report: PByte; length: Cardinal): Boolean; cdecl; external zhidDll;
function readFeature1(handle: ZHidRawHandle; report: PByte; length: Cardinal): Boolean; cdecl; external zhidDll;
function writeData(device: PZHidDevice; data: PByte; length: Cardinal; out written: Cardinal): Boolean; cdecl; external zhidDll;
function readData(device: PZHidDevice; buffer: PByte; length: Cardinal; out read: Cardinal): Boolean; cdecl; external zhidDll;
function readDataTimeout(device: PZHidDevice; buffer: PByte; length: Cardinal; out read: Cardinal;
  timeoutMs: Cardinal): Integer; cdecl; external zhidDll;
{ Return ZHID_READ_DATA, ZHID_READ_TIMEOUT (the report withdrawn) or ZHID_READ_FAILED. }
function writeDataTimeout(device: PZHidDevice; data: PByte; length: Cardinal; out written: Cardinal;
  timeoutMs: Cardinal): Integer; cdecl; external zhidDll;
function writeDataByReportIdTimeout(device: PZHidDevice; reportID: Byte; data: PByte; length: Cardinal;
  out written: Cardinal; timeoutMs: Cardinal): Integer; cdecl; external zhidDll;
function sendOutputReport(device: PZHidDevice; reportID: Byte; data: PByte; length: Cardinal): Boolean; cdecl; external zhidDll;
function readInputReport(device: PZHidDevice; reportID: Byte; destination: PByte; length: Cardinal): Boolean; cdecl; external zhidDll;
{ list points at capacity records (it may be nil with capacity 0). }
function getSystemHid(var list: PZHidInfoArray; capacity: Word; out count: Word): Boolean; cdecl; external zhidDll;
function openDevice(path: PAnsiChar): PZHidDevice; cdecl; external zhidDll;
function writeDataByReportId(device: PZHidDevice; reportID: Byte; data: PByte; length: Cardinal;
  out written: Cardinal): Boolean; cdecl; external zhidDll;
function readDataByReportId(device: PZHidDevice; reportID: Byte; destination: PByte; length: Cardinal;
  out read: Cardinal): Boolean; cdecl; external zhidDll;
function writeDataByPackage(device: PZHidDevice; reportID: Byte; data: PByte; total, packetSize: Cardinal): Boolean; cdecl; external zhidDll;
function readDataByPackage(device: PZHidDevice; reportID: Byte; destination: PByte; packetSize, count: Cardinal): Boolean; cdecl; external zhidDll;
function getDeviceString(device: PZHidDevice; which: Integer; buffer: PAnsiChar; capacity: Cardinal): Boolean; cdecl; external zhidDll;
function getPathString(path: PAnsiChar; which: Integer; buffer: PAnsiChar; capacity: Cardinal): Boolean; cdecl; external zhidDll;
function getDeviceLayout(device: PZHidDevice; var layout: TZHidLayout): Boolean; cdecl; external zhidDll;
function getPathLayout(path: PAnsiChar; var layout: TZHidLayout): Boolean; cdecl; external zhidDll;
function getReportDescriptor(device: PZHidDevice; buffer: PByte; capacity: Cardinal; out length: Cardinal): Boolean; cdecl; external zhidDll;
function getPathReportDescriptor(path: PAnsiChar; buffer: PByte; capacity: Cardinal; out length: Cardinal): Boolean; cdecl; external zhidDll;
function getReports(device: PZHidDevice; reports: PZHidReport; capacity: Cardinal; out count: Cardinal): Boolean; cdecl; external zhidDll;
function getPathReports(path: PAnsiChar; reports: PZHidReport; capacity: Cardinal; out count: Cardinal): Boolean; cdecl; external zhidDll;
function getReportFields(device: PZHidDevice; fields: PZHidReportField; capacity: Cardinal; out count: Cardinal): Boolean; cdecl; external zhidDll;
function getPathReportFields(path: PAnsiChar; fields: PZHidReportField; capacity: Cardinal; out count: Cardinal): Boolean; cdecl; external zhidDll;
function getReportLength(device: PZHidDevice; reportType, reportID: Byte; out length: Cardinal): Boolean; cdecl; external zhidDll;
function setFeatureReport(device: PZHidDevice; reportID: Byte; data: PByte; length: Cardinal): Boolean; cdecl; external zhidDll;
function getFeatureReport(device: PZHidDevice; reportID: Byte; buffer: PByte; capacity: Cardinal; out length: Cardinal): Boolean; cdecl; external zhidDll;
function writeOutputReport(device: PZHidDevice; reportID: Byte; data: PByte; length: Cardinal): Boolean; cdecl; external zhidDll;
function readReportTimeout(device: PZHidDevice; buffer: PByte; capacity: Cardinal; out reportID: Byte; out length: Cardinal;
  timeoutMs: Cardinal): Integer; cdecl; external zhidDll;
function initializeReport(device: PZHidDevice; reportType, reportID: Byte; buffer: PByte; capacity: Cardinal;
  out length: Cardinal): Boolean; cdecl; external zhidDll;
function getUsageValue(device: PZHidDevice; reportType: Byte; usagePage, linkCollection, usage: Word; report: PByte;
  length: Cardinal; out value: Int64): Boolean; cdecl; external zhidDll;
function setUsageValue(device: PZHidDevice; reportType: Byte; usagePage, linkCollection, usage: Word; value: Int64;
  report: PByte; length: Cardinal): Boolean; cdecl; external zhidDll;
function getScaledUsageValue(device: PZHidDevice; reportType: Byte; usagePage, linkCollection, usage: Word; report: PByte;
  length: Cardinal; out value: Integer): Boolean; cdecl; external zhidDll;
function setScaledUsageValue(device: PZHidDevice; reportType: Byte; usagePage, linkCollection, usage: Word; value: Integer;
  report: PByte; length: Cardinal): Boolean; cdecl; external zhidDll;
function getUsages(device: PZHidDevice; reportType: Byte; usagePage, linkCollection: Word; report: PByte; length: Cardinal;
  usages: PWord; capacity: Cardinal; out count: Cardinal): Boolean; cdecl; external zhidDll;
function setUsages(device: PZHidDevice; reportType: Byte; usagePage, linkCollection: Word; usages: PWord; count: Cardinal;
  report: PByte; length: Cardinal): Boolean; cdecl; external zhidDll;
function unsetUsages(device: PZHidDevice; reportType: Byte; usagePage, linkCollection: Word; usages: PWord; count: Cardinal;
  report: PByte; length: Cardinal): Boolean; cdecl; external zhidDll;
function getLibraryVersion: Cardinal; cdecl; external zhidDll;
function getLibraryVersionString: PAnsiChar; cdecl; external zhidDll;
procedure setConsoleSink(sink: TZHidConsoleSink; context: Pointer); cdecl; external zhidDll;
function getLastErrorCode: Cardinal; cdecl; external zhidDll;
function getLastErrorText(buffer: PAnsiChar; capacity: Cardinal): Cardinal; cdecl; external zhidDll;
function watchDevices(filter: PZHidWatchFilter; flags: Cardinal; callback: TZHidWatchCallback;
  context: Pointer): PZHidWatch; cdecl; external zhidDll;
function unwatchDevices(watch: PZHidWatch): Boolean; cdecl; external zhidDll;
function isDevicePresent(device: PZHidDevice): Boolean; cdecl; external zhidDll;
function getInputBufferCount(device: PZHidDevice; out count: Cardinal): Boolean; cdecl; external zhidDll;
function setInputBufferCount(device: PZHidDevice; count: Cardinal): Boolean; cdecl; external zhidDll;
function startReading(device: PZHidDevice; callback: TZHidInputCallback; context: Pointer): Boolean; cdecl; external zhidDll;
function stopReading(device: PZHidDevice): Boolean; cdecl; external zhidDll;
function getLastPlatformErrorCode: Cardinal; cdecl; external zhidDll;

{ The class layer. }
type
  { A failed call: the code of the step that failed and its text (the message). }
  EZHidError = class(Exception)
  private
    FCode: Cardinal;
    FPlatformCode: Cardinal;
  public
    constructor CreateCode(ACode: Cardinal; const AText: UTF8String);
    property Code: Cardinal read FCode;
    { The platform's code of the failed step (under ZHID_ERROR_DEVICE_REMOVED too); 0 for
      the library's other refusals. }
    property PlatformCode: Cardinal read FPlatformCode;
  end;

  TZHidInfoArray = array of TZHidInfo;
  TZHidReportArray = array of TZHidReport;
  TZHidReportFieldArray = array of TZHidReportField;
  TZHidUsageArray = array of Word;

  { An open device. Create by identifiers (initDevice, or initDevice2 with a feature
    report length), Find by listed path (initDevice3), Open a path directly
    (openDevice); each raises EZHidError when nothing matched or the open failed, and
    Free destroys the device object (stopping a reading first, not from inside its
    events).

    StartReading reads in the background instead of Read: OnInputReport and
    OnReadingEnded are called on a thread of the library's, one at a time. StopReading
    from another thread waits for an event in progress, and none comes after it; from
    inside an event, that event is the last. An exception that leaves an event stops the
    reading; ReadingFailure has its message. }
  TZHidDevice = class;
  TZHidInputEvent = procedure(Sender: TZHidDevice; const Report: TBytes) of object;
  { The reading ended by itself: the code (ZHID_ERROR_DEVICE_REMOVED for a removal), its
    text and the platform's code. }
  TZHidReadingEndedEvent = procedure(Sender: TZHidDevice; Code: Cardinal; const Text: UTF8String;
    PlatformCode: Cardinal) of object;

  TZHidDevice = class
  private
    FDevice: PZHidDevice;
    FOnInputReport: TZHidInputEvent;
    FOnReadingEnded: TZHidReadingEndedEvent;
    FReadingFailure: UTF8String;
    function GetInputBufferCount: Cardinal;
    procedure SetInputBufferCount(Count: Cardinal);
  public
    { Takes over a device pointer of the flat interface (not nil). }
    constructor Own(ADevice: PZHidDevice);
    constructor Create(VendorID, ProductID, Usage, UsagePage: Word; FeatureReportLength: Word = 0);
    class function Find(const Path: UTF8String): TZHidDevice;
    class function Open(const Path: UTF8String): TZHidDevice;
    { Nil, not an exception, when no interface matched or it could not be opened. }
    class function TryCreate(VendorID, ProductID, Usage, UsagePage: Word): TZHidDevice;
    destructor Destroy; override;

    { Payload (fewer bytes than the feature report) behind the device's report ID. }
    procedure SendFeature(const Payload: array of Byte);
    { The feature report of the device's report ID, without that ID. }
    function ReadFeature: TBytes;
    { A whole report (byte 0 its report ID); the count written. }
    function Write(const Report: array of Byte): Cardinal;
    { Waits for the next input report, up to Length bytes of it. }
    function Read(Length: Cardinal): TBytes;
    { The next input report in Data; False when none came within TimeoutMs (0: only one
      already there; ZHID_INFINITE: no limit): nothing consumed, the device still usable. }
    function TryRead(Length, TimeoutMs: Cardinal; out Data: TBytes): Boolean;
    { Write with a timeout (ZHID_INFINITE: no limit); False when the device did not take
      the report in time (it was withdrawn: nothing written, the device still usable). }
    function TryWrite(const Report: array of Byte; TimeoutMs: Cardinal; out Written: Cardinal): Boolean;
    function TryWriteByReportId(ReportID: Byte; const Payload: array of Byte; TimeoutMs: Cardinal;
      out Written: Cardinal): Boolean;
    procedure SendOutputReport(ReportID: Byte; const Payload: array of Byte);
    { The input report of ReportID, whole (report ID first); Length must hold it. }
    function ReadInputReport(ReportID: Byte; Length: Cardinal): TBytes;
    function WriteByReportId(ReportID: Byte; const Payload: array of Byte): Cardinal;
    { Length bytes after byte 0 of one report (zeros where it was short); Read: the count
      read with byte 0. }
    function ReadByReportId(ReportID: Byte; Length: Cardinal; out Read: Cardinal): TBytes;
    procedure WriteByPackage(ReportID: Byte; const Data: array of Byte; PacketSize: Cardinal);
    function ReadByPackage(ReportID: Byte; PacketSize, Count: Cardinal): TBytes;
    { A ZHID_STRING_* of the device, '' when it has none. }
    function GetString(Which: Integer): UTF8String;
    function Layout: TZHidLayout;
    { The report descriptor as the library rebuilds it, the reports (one per type and
      ID) and the fields (in report order): see zhid/reports.h. }
    function ReportDescriptor: TBytes;
    function Reports: TZHidReportArray;
    function ReportFields: TZHidReportFieldArray;
    { A report's length, ID byte counted (ReportType: ZHID_REPORT_*). }
    function ReportLength(ReportType, ReportID: Byte): Cardinal;
    { Feature report ReportID with Payload after its ID byte, zeros after it. }
    procedure SetFeatureReport(ReportID: Byte; const Payload: array of Byte);
    { Feature report ReportID, ID byte first. }
    function GetFeatureReport(ReportID: Byte): TBytes;
    procedure WriteOutputReport(ReportID: Byte; const Payload: array of Byte);
    { The next input report, ID byte first; False when none came within TimeoutMs. }
    function TryReadReport(TimeoutMs: Cardinal; out ReportID: Byte; out Report: TBytes): Boolean;
    { Report ReportID as the parser makes it: ID byte, null values, zeros. }
    function InitializeReport(ReportType, ReportID: Byte): TBytes;
    { The usage calls on a report of the host's (LinkCollection: a field's, or
      ZHID_ANY_COLLECTION). }
    function GetUsageValue(ReportType: Byte; UsagePage, LinkCollection, Usage: Word; const Report: TBytes): Int64;
    procedure SetUsageValue(ReportType: Byte; UsagePage, LinkCollection, Usage: Word; Value: Int64; var Report: TBytes);
    function GetScaledUsageValue(ReportType: Byte; UsagePage, LinkCollection, Usage: Word; const Report: TBytes): Integer;
    procedure SetScaledUsageValue(ReportType: Byte; UsagePage, LinkCollection, Usage: Word; Value: Integer; var Report: TBytes);
    function GetUsages(ReportType: Byte; UsagePage, LinkCollection: Word; const Report: TBytes): TZHidUsageArray;
    procedure SetUsages(ReportType: Byte; UsagePage, LinkCollection: Word; const Usages: array of Word; var Report: TBytes);
    procedure UnsetUsages(ReportType: Byte; UsagePage, LinkCollection: Word; const Usages: array of Word; var Report: TBytes);
    { False once the interface was found removed (no device I/O). }
    function Present: Boolean;
    { Background reading (startReading, stopReading); another read meanwhile raises
      ZHID_ERROR_READING, writes may run. StartReading raises EZHidError with ZHID_ERROR_READING while one runs. }
    procedure StartReading;
    procedure StopReading;
    { The number of input reports the system keeps for the device. }
    property InputBufferCount: Cardinal read GetInputBufferCount write SetInputBufferCount;
    property OnInputReport: TZHidInputEvent read FOnInputReport write FOnInputReport;
    property OnReadingEnded: TZHidReadingEndedEvent read FOnReadingEnded write FOnReadingEnded;
    property ReadingFailure: UTF8String read FReadingFailure;
    property Handle: PZHidDevice read FDevice;
  end;

  TZHidWatcher = class;
  TZHidWatchEvent = procedure(Sender: TZHidWatcher; const Info: TZHidInfo; const Path: UTF8String) of object;

  { Arrivals and removals as events: set them, then Start. They are called on a thread
    of the library's, one at a time. Stop (and Free) ends the watch: from another thread
    it waits for an event in progress, and none comes after it; from inside an event,
    that event is the last (Free the watcher only outside its events). An exception that
    leaves an event ends the watch; Failure has its message. }
  TZHidWatcher = class
  private
    FFilter: TZHidWatchFilter;
    FGate: TRTLCriticalSection;
    FWatch: PZHidWatch;
    FStarted, FEnded: Boolean;
    FFailure: UTF8String;
    FOnArrival, FOnRemoval: TZHidWatchEvent;
  public
    { Each identifier that is not 0 must match. }
    constructor Create(VendorID: Word = 0; ProductID: Word = 0; Usage: Word = 0; UsagePage: Word = 0);
    destructor Destroy; override;
    { PresentFirst: first the interfaces present now, as arrivals. Every arrival after
      Start returns is reported. }
    procedure Start(PresentFirst: Boolean = False);
    procedure Stop;
    property OnArrival: TZHidWatchEvent read FOnArrival write FOnArrival;
    property OnRemoval: TZHidWatchEvent read FOnRemoval write FOnRemoval;
    property Failure: UTF8String read FFailure;
  end;

  { A console line without its line end, its bytes as the library wrote them (UTF-8;
    it may hold a zero byte). }
  TZHidConsoleEvent = procedure(const Line: UTF8String) of object;

{ Every present interface (the walk prints its listing lines as it goes). }
function ZHidList: TZHidInfoArray;
function ZHidPathString(const Path: UTF8String; Which: Integer): UTF8String;
function ZHidPathLayout(const Path: UTF8String): TZHidLayout;
function ZHidPathReportDescriptor(const Path: UTF8String): TBytes;
function ZHidPathReports(const Path: UTF8String): TZHidReportArray;
function ZHidPathReportFields(const Path: UTF8String): TZHidReportFieldArray;
{ The calling thread's last error text (meaningful right after a failure). }
function ZHidLastErrorText: UTF8String;
procedure ZHidRaiseLastError;
function ZHidVersionString: UTF8String;
{ The library's console lines go to Handler instead of standard output (nil: back to
  standard output). It is called on the thread that prints the line and must not raise. }
procedure ZHidSetConsoleHandler(Handler: TZHidConsoleEvent);
{ The raw handle functions, failing with EZHidError. }
function ZHidOpenRaw(const Path: UTF8String): ZHidRawHandle;
procedure ZHidSendFeatureRaw(Handle: ZHidRawHandle; var Report: array of Byte);
procedure ZHidReadFeatureRaw(Handle: ZHidRawHandle; var Report: array of Byte);

implementation

constructor EZHidError.CreateCode(ACode: Cardinal; const AText: UTF8String);
begin
  inherited Create(string(AText));
  FCode := ACode;
end;

function ZHidLastErrorText: UTF8String;
var
  n: Cardinal;
begin
  n := getLastErrorText(nil, 0);
  SetLength(Result, n);
  if n > 0 then
    getLastErrorText(PAnsiChar(Result), n + 1);
end;

function LastError: EZHidError;
var
  code, platform: Cardinal;
begin
  code := getLastErrorCode;
  platform := getLastPlatformErrorCode;
  Result := EZHidError.CreateCode(code, ZHidLastErrorText);
  Result.FPlatformCode := platform;
end;

procedure ZHidRaiseLastError;
begin
  raise LastError;
end;

procedure Check(Ok: Boolean);
begin
  if not Ok then
    ZHidRaiseLastError;
end;

function Bytes(P: PByte; N: Cardinal): TBytes;
begin
  Result := nil;
  SetLength(Result, N);
  if N > 0 then
    Move(P^, Result[0], N);
end;

function FirstOr(const Data: array of Byte): PByte;
begin
  if Length(Data) = 0 then
    Result := nil
  else
    Result := @Data[0];
end;

function Utf8Of(Text: PAnsiChar): UTF8String;
var
  n: Integer;
begin
  n := 0;
  if Text <> nil then
    while Text[n] <> #0 do
      Inc(n);
  SetLength(Result, n);
  if n > 0 then
    Move(Text^, Result[1], n);
end;

function ZHidVersionString: UTF8String;
begin
  Result := Utf8Of(getLibraryVersionString);
end;

function ZHidList: TZHidInfoArray;
var
  list: PZHidInfoArray;
  count, capacity: Word;
begin
  Result := nil;
  list := nil;
  Check(getSystemHid(list, 0, count));
  repeat
    { Room for a few more: interfaces may arrive between the two walks. }
    if count > High(Word) - 8 then
      capacity := High(Word)
    else
      capacity := count + 8;
    SetLength(Result, capacity);
    list := @Result[0];
    Check(getSystemHid(list, capacity, count));
  until (count <= capacity) or (capacity = High(Word));
  if count < capacity then
    SetLength(Result, count);
end;

function ZHidPathString(const Path: UTF8String; Which: Integer): UTF8String;
var
  text: array[0..ZHID_STRING_CAPACITY - 1] of AnsiChar;
begin
  Check(getPathString(PAnsiChar(Path), Which, text, SizeOf(text)));
  Result := Utf8Of(text);
end;

function EmptyLayout: TZHidLayout;
begin
  FillChar(Result, SizeOf(Result), 0);
  Result.size := SizeOf(Result);
end;

function ZHidPathLayout(const Path: UTF8String): TZHidLayout;
begin
  Result := EmptyLayout;
  Check(getPathLayout(PAnsiChar(Path), Result));
end;

function Descriptor(Device: PZHidDevice; const Path: UTF8String): TBytes;
var
  n: Cardinal;
  ok: Boolean;
begin
  Result := nil;
  SetLength(Result, ZHID_DESCRIPTOR_CAPACITY);
  if Device <> nil then
    ok := getReportDescriptor(Device, @Result[0], Length(Result), n)
  else
    ok := getPathReportDescriptor(PAnsiChar(Path), @Result[0], Length(Result), n);
  Check(ok);
  SetLength(Result, n);
end;

{ Counts first (a capacity of 0 reads no array), then fills; the first record carries
  the records' size. }
function ReportsOf(Device: PZHidDevice; const Path: UTF8String): TZHidReportArray;
var
  n, capacity: Cardinal;
  ok: Boolean;
begin
  Result := nil;
  n := 0;
  repeat
    capacity := n;
    SetLength(Result, capacity);
    if capacity > 0 then
    begin
      FillChar(Result[0], capacity * SizeOf(TZHidReport), 0);
      Result[0].size := SizeOf(TZHidReport);
    end;
    if Device <> nil then
      ok := getReports(Device, PZHidReport(Result), capacity, n)
    else
      ok := getPathReports(PAnsiChar(Path), PZHidReport(Result), capacity, n);
    Check(ok or ((n > capacity) and (getLastErrorCode = ZHID_ERROR_BAD_LENGTH)));
  until ok and (n <= capacity);
  SetLength(Result, n);
end;

function FieldsOf(Device: PZHidDevice; const Path: UTF8String): TZHidReportFieldArray;
var
  n, capacity: Cardinal;
  ok: Boolean;
begin
  Result := nil;
  n := 0;
  repeat
    capacity := n;
    SetLength(Result, capacity);
    if capacity > 0 then
    begin
      FillChar(Result[0], capacity * SizeOf(TZHidReportField), 0);
      Result[0].size := SizeOf(TZHidReportField);
    end;
    if Device <> nil then
      ok := getReportFields(Device, PZHidReportField(Result), capacity, n)
    else
      ok := getPathReportFields(PAnsiChar(Path), PZHidReportField(Result), capacity, n);
    Check(ok or ((n > capacity) and (getLastErrorCode = ZHID_ERROR_BAD_LENGTH)));
  until ok and (n <= capacity);
  SetLength(Result, n);
end;

function ZHidPathReportDescriptor(const Path: UTF8String): TBytes;
begin
  Result := Descriptor(nil, Path);
end;

function ZHidPathReports(const Path: UTF8String): TZHidReportArray;
begin
  Result := ReportsOf(nil, Path);
end;

function ZHidPathReportFields(const Path: UTF8String): TZHidReportFieldArray;
begin
  Result := FieldsOf(nil, Path);
end;

function ZHidOpenRaw(const Path: UTF8String): ZHidRawHandle;
begin
  Result := initDevice4(PAnsiChar(Path));
  Check(Result <> nil);
end;

procedure ZHidSendFeatureRaw(Handle: ZHidRawHandle; var Report: array of Byte);
begin
  Check(sendFeature1(Handle, FirstOr(Report), Length(Report)));
end;

procedure ZHidReadFeatureRaw(Handle: ZHidRawHandle; var Report: array of Byte);
begin
  Check(readFeature1(Handle, FirstOr(Report), Length(Report)));
end;

var
  consoleHandler: TZHidConsoleEvent;

procedure ConsoleSink(line: PAnsiChar; length: Cardinal; context: Pointer); cdecl;
var
  text: UTF8String;
begin
  try
    SetLength(text, length);
    if length > 0 then
      Move(line^, text[1], length);
    if Assigned(consoleHandler) then
      consoleHandler(text);
  except
    { Nothing may unwind into the library. }
  end;
end;

procedure ZHidSetConsoleHandler(Handler: TZHidConsoleEvent);
begin
  if Assigned(Handler) then
  begin
    consoleHandler := Handler;
    setConsoleSink(ConsoleSink, nil);
  end
  else
  begin
    setConsoleSink(nil, nil);
    consoleHandler := nil;
  end;
end;

{ TZHidDevice }

constructor TZHidDevice.Own(ADevice: PZHidDevice);
begin
  inherited Create;
  FDevice := ADevice;
end;

constructor TZHidDevice.Create(VendorID, ProductID, Usage, UsagePage: Word; FeatureReportLength: Word);
begin
  inherited Create;
  if FeatureReportLength = 0 then
    FDevice := initDevice(VendorID, ProductID, Usage, UsagePage)
  else
    FDevice := initDevice2(VendorID, ProductID, Usage, UsagePage, FeatureReportLength);
  Check(FDevice <> nil);
end;

class function TZHidDevice.Find(const Path: UTF8String): TZHidDevice;
var
  device: PZHidDevice;
begin
  device := initDevice3(PAnsiChar(Path));
  Check(device <> nil);
  Result := TZHidDevice.Own(device);
end;

class function TZHidDevice.Open(const Path: UTF8String): TZHidDevice;
var
  device: PZHidDevice;
begin
  device := openDevice(PAnsiChar(Path));
  Check(device <> nil);
  Result := TZHidDevice.Own(device);
end;

class function TZHidDevice.TryCreate(VendorID, ProductID, Usage, UsagePage: Word): TZHidDevice;
var
  device: PZHidDevice;
begin
  device := initDevice(VendorID, ProductID, Usage, UsagePage);
  if device = nil then
    Result := nil
  else
    Result := TZHidDevice.Own(device);
end;

destructor TZHidDevice.Destroy;
begin
  { Also after a failed Create: destroyDevice(nil) does nothing. }
  if FDevice <> nil then
    zhid.stopReading(FDevice);
  destroyDevice(FDevice);
  FDevice := nil;
  inherited Destroy;
end;

procedure TZHidDevice.SendFeature(const Payload: array of Byte);
begin
  Check(zhid.sendFeature(FDevice, FirstOr(Payload), Length(Payload)));
end;

function TZHidDevice.ReadFeature: TBytes;
var
  buffer: array[0..2047] of Byte;
  n: Cardinal;
begin
  Check(zhid.readFeature(FDevice, @buffer[0], n));
  Result := Bytes(@buffer[0], n);
end;

function TZHidDevice.Write(const Report: array of Byte): Cardinal;
begin
  Check(writeData(FDevice, FirstOr(Report), Length(Report), Result));
end;

function TZHidDevice.Read(Length: Cardinal): TBytes;
var
  n: Cardinal;
begin
  Result := nil;
  SetLength(Result, Length);
  Check(readData(FDevice, FirstOr(Result), Length, n));
  SetLength(Result, n);
end;

function TZHidDevice.TryRead(Length, TimeoutMs: Cardinal; out Data: TBytes): Boolean;
var
  n: Cardinal;
  got: Integer;
begin
  SetLength(Data, Length);
  got := readDataTimeout(FDevice, FirstOr(Data), Length, n, TimeoutMs);
  Check(got <> ZHID_READ_FAILED);
  SetLength(Data, n);
  Result := got = ZHID_READ_DATA;
end;

function TimedWrite(Got: Integer): Boolean;
begin
  Check(Got <> ZHID_READ_FAILED);
  Result := Got = ZHID_READ_DATA;
end;

function TZHidDevice.TryWrite(const Report: array of Byte; TimeoutMs: Cardinal; out Written: Cardinal): Boolean;
begin
  Result := TimedWrite(writeDataTimeout(FDevice, FirstOr(Report), Length(Report), Written, TimeoutMs));
end;

function TZHidDevice.TryWriteByReportId(ReportID: Byte; const Payload: array of Byte; TimeoutMs: Cardinal;
  out Written: Cardinal): Boolean;
begin
  Result := TimedWrite(writeDataByReportIdTimeout(FDevice, ReportID, FirstOr(Payload), Length(Payload),
    Written, TimeoutMs));
end;

procedure TZHidDevice.SendOutputReport(ReportID: Byte; const Payload: array of Byte);
begin
  Check(zhid.sendOutputReport(FDevice, ReportID, FirstOr(Payload), Length(Payload)));
end;

function TZHidDevice.ReadInputReport(ReportID: Byte; Length: Cardinal): TBytes;
begin
  Result := nil;
  SetLength(Result, Length);
  Check(zhid.readInputReport(FDevice, ReportID, FirstOr(Result), Length));
end;

function TZHidDevice.WriteByReportId(ReportID: Byte; const Payload: array of Byte): Cardinal;
begin
  Check(writeDataByReportId(FDevice, ReportID, FirstOr(Payload), Length(Payload), Result));
end;

function TZHidDevice.ReadByReportId(ReportID: Byte; Length: Cardinal; out Read: Cardinal): TBytes;
begin
  Result := nil;
  SetLength(Result, Length);
  Check(readDataByReportId(FDevice, ReportID, FirstOr(Result), Length, Read));
end;

procedure TZHidDevice.WriteByPackage(ReportID: Byte; const Data: array of Byte; PacketSize: Cardinal);
begin
  Check(writeDataByPackage(FDevice, ReportID, FirstOr(Data), Length(Data), PacketSize));
end;

function TZHidDevice.ReadByPackage(ReportID: Byte; PacketSize, Count: Cardinal): TBytes;
begin
  Result := nil;
  SetLength(Result, PacketSize * Count);
  Check(readDataByPackage(FDevice, ReportID, FirstOr(Result), PacketSize, Count));
end;

function TZHidDevice.GetString(Which: Integer): UTF8String;
var
  text: array[0..ZHID_STRING_CAPACITY - 1] of AnsiChar;
begin
  Check(getDeviceString(FDevice, Which, text, SizeOf(text)));
  Result := Utf8Of(text);
end;

function TZHidDevice.Layout: TZHidLayout;
begin
  Result := EmptyLayout;
  Check(getDeviceLayout(FDevice, Result));
end;

function TZHidDevice.ReportDescriptor: TBytes;
begin
  Result := Descriptor(FDevice, '');
end;

function TZHidDevice.Reports: TZHidReportArray;
begin
  Result := ReportsOf(FDevice, '');
end;

function TZHidDevice.ReportFields: TZHidReportFieldArray;
begin
  Result := FieldsOf(FDevice, '');
end;

function TZHidDevice.ReportLength(ReportType, ReportID: Byte): Cardinal;
begin
  Check(getReportLength(FDevice, ReportType, ReportID, Result));
end;

procedure TZHidDevice.SetFeatureReport(ReportID: Byte; const Payload: array of Byte);
begin
  Check(zhid.setFeatureReport(FDevice, ReportID, FirstOr(Payload), Length(Payload)));
end;

function TZHidDevice.GetFeatureReport(ReportID: Byte): TBytes;
var
  n: Cardinal;
begin
  Result := nil;
  SetLength(Result, ReportLength(ZHID_REPORT_FEATURE, ReportID));
  Check(zhid.getFeatureReport(FDevice, ReportID, FirstOr(Result), Length(Result), n));
  SetLength(Result, n);
end;

procedure TZHidDevice.WriteOutputReport(ReportID: Byte; const Payload: array of Byte);
begin
  Check(zhid.writeOutputReport(FDevice, ReportID, FirstOr(Payload), Length(Payload)));
end;

function TZHidDevice.TryReadReport(TimeoutMs: Cardinal; out ReportID: Byte; out Report: TBytes): Boolean;
var
  n: Cardinal;
  got: Integer;
begin
  Report := nil;
  SetLength(Report, 2048);
  got := readReportTimeout(FDevice, @Report[0], Length(Report), ReportID, n, TimeoutMs);
  Check(got <> ZHID_READ_FAILED);
  Result := got = ZHID_READ_DATA;
  if Result then
    SetLength(Report, n)
  else
    Report := nil;
end;

function TZHidDevice.InitializeReport(ReportType, ReportID: Byte): TBytes;
var
  n: Cardinal;
begin
  Result := nil;
  SetLength(Result, ReportLength(ReportType, ReportID));
  Check(zhid.initializeReport(FDevice, ReportType, ReportID, FirstOr(Result), Length(Result), n));
  SetLength(Result, n);
end;

function TZHidDevice.GetUsageValue(ReportType: Byte; UsagePage, LinkCollection, Usage: Word; const Report: TBytes): Int64;
begin
  Check(zhid.getUsageValue(FDevice, ReportType, UsagePage, LinkCollection, Usage, FirstOr(Report), Length(Report), Result));
end;

procedure TZHidDevice.SetUsageValue(ReportType: Byte; UsagePage, LinkCollection, Usage: Word; Value: Int64; var Report: TBytes);
begin
  Check(zhid.setUsageValue(FDevice, ReportType, UsagePage, LinkCollection, Usage, Value, FirstOr(Report), Length(Report)));
end;

function TZHidDevice.GetScaledUsageValue(ReportType: Byte; UsagePage, LinkCollection, Usage: Word; const Report: TBytes): Integer;
begin
  Check(zhid.getScaledUsageValue(FDevice, ReportType, UsagePage, LinkCollection, Usage, FirstOr(Report), Length(Report), Result));
end;

procedure TZHidDevice.SetScaledUsageValue(ReportType: Byte; UsagePage, LinkCollection, Usage: Word; Value: Integer; var Report: TBytes);
begin
  Check(zhid.setScaledUsageValue(FDevice, ReportType, UsagePage, LinkCollection, Usage, Value, FirstOr(Report), Length(Report)));
end;

function TZHidDevice.GetUsages(ReportType: Byte; UsagePage, LinkCollection: Word; const Report: TBytes): TZHidUsageArray;
var
  n, capacity: Cardinal;
  ok: Boolean;
begin
  Result := nil;
  n := 0;
  repeat
    capacity := n;
    SetLength(Result, capacity);
    ok := zhid.getUsages(FDevice, ReportType, UsagePage, LinkCollection, FirstOr(Report), Length(Report),
      PWord(Result), capacity, n);
    Check(ok or ((n > capacity) and (getLastErrorCode = ZHID_ERROR_BAD_LENGTH)));
  until ok and (n <= capacity);
  SetLength(Result, n);
end;

function FirstWord(const Usages: array of Word): PWord;
begin
  if Length(Usages) = 0 then
    Result := nil
  else
    Result := @Usages[0];
end;

procedure TZHidDevice.SetUsages(ReportType: Byte; UsagePage, LinkCollection: Word; const Usages: array of Word; var Report: TBytes);
begin
  Check(zhid.setUsages(FDevice, ReportType, UsagePage, LinkCollection, FirstWord(Usages), Length(Usages),
    FirstOr(Report), Length(Report)));
end;

procedure TZHidDevice.UnsetUsages(ReportType: Byte; UsagePage, LinkCollection: Word; const Usages: array of Word; var Report: TBytes);
begin
  Check(zhid.unsetUsages(FDevice, ReportType, UsagePage, LinkCollection, FirstWord(Usages), Length(Usages),
    FirstOr(Report), Length(Report)));
end;

function TZHidDevice.Present: Boolean;
begin
  Result := isDevicePresent(FDevice);
end;

procedure InputArrived(device: PZHidDevice; report: PByte; length: Cardinal; context: Pointer); cdecl;
var
  owner: TZHidDevice;
  bytes: TBytes;
  e: EZHidError;
begin
  owner := TZHidDevice(context);
  try
    if report = nil then
    begin
      if Assigned(owner.FOnReadingEnded) then
      begin
        e := LastError;
        try
          owner.FOnReadingEnded(owner, e.Code, UTF8String(e.Message), e.PlatformCode);
        finally
          e.Free;
        end;
      end;
      Exit;
    end;
    SetLength(bytes, length);
    Move(report^, bytes[0], length);
    if Assigned(owner.FOnInputReport) then
      owner.FOnInputReport(owner, bytes);
  except
    on E: Exception do
    begin
      owner.FReadingFailure := UTF8String(E.Message);
      { From its own callback: returns at once, and this call is the last. }
      if report <> nil then
        zhid.stopReading(device);
    end;
  end;
end;

procedure TZHidDevice.StartReading;
begin
  FReadingFailure := '';
  Check(zhid.startReading(FDevice, InputArrived, Pointer(Self)));
end;

procedure TZHidDevice.StopReading;
begin
  Check(zhid.stopReading(FDevice));
end;

function TZHidDevice.GetInputBufferCount: Cardinal;
begin
  Result := 0;
  Check(zhid.getInputBufferCount(FDevice, Result));
end;

procedure TZHidDevice.SetInputBufferCount(Count: Cardinal);
begin
  Check(zhid.setInputBufferCount(FDevice, Count));
end;

{ TZHidWatcher }

procedure WatchChanged(watch: PZHidWatch; event: Cardinal; info: PZHidInfo; path: PAnsiChar;
  context: Pointer); cdecl;
var
  watcher: TZHidWatcher;
  last: Boolean;
begin
  watcher := TZHidWatcher(context);
  { A call may come before watchDevices returns: a Stop in it needs the watch. }
  EnterCriticalSection(watcher.FGate);
  if watcher.FWatch = nil then
    watcher.FWatch := watch;
  LeaveCriticalSection(watcher.FGate);
  try
    if (event = ZHID_WATCH_ARRIVAL) and Assigned(watcher.FOnArrival) then
      watcher.FOnArrival(watcher, info^, Utf8Of(path))
    else if (event = ZHID_WATCH_REMOVAL) and Assigned(watcher.FOnRemoval) then
      watcher.FOnRemoval(watcher, info^, Utf8Of(path));
  except
    on E: Exception do
    begin
      EnterCriticalSection(watcher.FGate);
      watcher.FFailure := UTF8String(E.Message);
      last := not watcher.FEnded;
      watcher.FEnded := True;
      LeaveCriticalSection(watcher.FGate);
      { From its own callback: returns at once, and this call is the last. }
      if last then
        unwatchDevices(watch);
    end;
  end;
end;

constructor TZHidWatcher.Create(VendorID, ProductID, Usage, UsagePage: Word);
begin
  inherited Create;
  InitializeCriticalSection(FGate);
  FFilter.vendorID := VendorID;
  FFilter.productID := ProductID;
  FFilter.usage := Usage;
  FFilter.usagePage := UsagePage;
end;

procedure TZHidWatcher.Start(PresentFirst: Boolean);
var
  flags: Cardinal;
  watch: PZHidWatch;
begin
  EnterCriticalSection(FGate);
  try
    if FStarted then
      raise EZHidError.CreateCode(ZHID_ERROR_RUNNING, 'The watcher was started already.');
    FStarted := True;
  finally
    LeaveCriticalSection(FGate);
  end;
  flags := 0;
  if PresentFirst then
    flags := ZHID_WATCH_PRESENT_FIRST;
  watch := watchDevices(@FFilter, flags, WatchChanged, Pointer(Self));
  if watch = nil then
  begin
    FEnded := True;
    ZHidRaiseLastError;
  end;
  EnterCriticalSection(FGate);
  FWatch := watch;
  LeaveCriticalSection(FGate);
end;

procedure TZHidWatcher.Stop;
var
  watch: PZHidWatch;
begin
  EnterCriticalSection(FGate);
  watch := nil;
  if FStarted and not FEnded then
    watch := FWatch;
  if watch <> nil then
    FEnded := True;
  LeaveCriticalSection(FGate);
  { Outside the lock: it waits for an event in progress, which may want the lock. }
  if watch <> nil then
    unwatchDevices(watch);
end;

destructor TZHidWatcher.Destroy;
begin
  Stop;
  DeleteCriticalSection(FGate);
  inherited Destroy;
end;

{$ifdef FPC}
function Idle(Parameter: Pointer): PtrInt;
begin
  Result := 0;
end;

{ The RTL turns multithreaded with its first thread of its own; from then on a thread of
  the library's gets thread variables of its own when it first calls into Pascal code. }
procedure StartThreading;
var
  thread: TThreadID;
begin
  thread := BeginThread(Idle, nil);
  WaitForThreadTerminate(thread, 0);
  CloseThread(thread);
end;
{$endif}

initialization
  IsMultiThread := True;
{$ifdef FPC}
  StartThreading;
{$endif}
end.
