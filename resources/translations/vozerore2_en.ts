<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>CommandLine</name>
    <message>
        <source>--host: ポートは 1 から 65535 までの数です: %1</source>
        <translation>--host: the port is a number from 1 to 65535: %1</translation>
    </message>
    <message>
        <source>--net-cpu: 強さは 1 から 4 までの数です: %1</source>
        <translation>--net-cpu: the strength is a number from 1 to 4: %1</translation>
    </message>
    <message>
        <source>--tick-ms: %1 から %2 までのミリ秒で指定してください: %3</source>
        <translation>--tick-ms: give the milliseconds from %1 to %2: %3</translation>
    </message>
    <message>
        <source>この説明を表示して終わります</source>
        <translation>show this help and end</translation>
    </message>
    <message>
        <source>ポート</source>
        <translation>PORT</translation>
    </message>
    <message>
        <source>ネット対戦のホストになります (UDP のポート 1〜65535、既定 %1)</source>
        <translation>host a net match (UDP port 1–65535, default %1)</translation>
    </message>
    <message>
        <source>ホスト[:ポート]</source>
        <translation>HOST[:PORT]</translation>
    </message>
    <message>
        <source>ホストのネット対戦に参加します (ポートの既定は %1)</source>
        <translation>join the host&apos;s net match (port %1 unless given)</translation>
    </message>
    <message>
        <source>コード</source>
        <translation>CODE</translation>
    </message>
    <message>
        <source>対戦コード、1〜32 文字の英数字 (ホストは省くと自動で決まります)</source>
        <translation>the match code, 1–32 letters and digits (a host without one gets a random one)</translation>
    </message>
    <message>
        <source>強さ</source>
        <translation>LEVEL</translation>
    </message>
    <message>
        <source>自分の盤をコンピュータが強さ 1〜4 で打ちます</source>
        <translation>let the computer play your board at strength 1–4</translation>
    </message>
    <message>
        <source>ミリ秒</source>
        <translation>MS</translation>
    </message>
    <message>
        <source>ホストだけ: 1 手の間隔 (%1〜%2 ミリ秒、既定 %3)</source>
        <translation>host only: the pace of the match, %1–%2 ms a tick (default %3)</translation>
    </message>
    <message>
        <source>%1 は値をとりません: %2</source>
        <translation>%1 takes no value: %2</translation>
    </message>
    <message>
        <source>%1 には%2を続けてください。</source>
        <translation>%1 needs %2 after it.</translation>
    </message>
    <message>
        <source>知らないオプションです: %1</source>
        <translation>Unknown option: %1</translation>
    </message>
    <message>
        <source>リプレイのファイルは一つだけ指定できます: %1</source>
        <translation>Only one replay file can be given: %1</translation>
    </message>
    <message>
        <source>ネット対戦のオプションとリプレイのファイルは一緒に使えません: %1</source>
        <translation>A replay file cannot be given with the net match options: %1</translation>
    </message>
    <message>
        <source>--host と --join は一緒に使えません。</source>
        <translation>--host and --join cannot be used together.</translation>
    </message>
    <message>
        <source>--host か --join を指定してください。</source>
        <translation>Give --host or --join.</translation>
    </message>
    <message>
        <source>--join には --code で対戦コードを指定してください。</source>
        <translation>--join needs the match code, with --code.</translation>
    </message>
    <message>
        <source>--tick-ms はホストだけが指定できます (ゲストはホストに合わせます)。</source>
        <translation>Only the host can give --tick-ms (the guest follows the host).</translation>
    </message>
    <message>
        <source>使い方は「vozerore2 --help」で表示されます。</source>
        <translation>See &quot;vozerore2 --help&quot; for how to start the game.</translation>
    </message>
    <message>
        <source>ファイル</source>
        <translation>FILE</translation>
    </message>
    <message>
        <source>見るリプレイのファイル (*.vzreplay)</source>
        <translation>a replay to watch (*.vzreplay)</translation>
    </message>
    <message>
        <source>アドレス[:ポート]</source>
        <translation>ADDRESS[:PORT]</translation>
    </message>
    <message>
        <source>待ち合わせに使うロビー (ポートの既定は %1)</source>
        <translation>the lobby where the match meets (port %1 unless given)</translation>
    </message>
    <message>
        <source>ロビーを通して、対戦コードだけでホストの対戦に参加します</source>
        <translation>join the host&apos;s match through the lobby with the match code alone</translation>
    </message>
    <message>
        <source>--join と --join-code は一緒に使えません。</source>
        <translation>--join and --join-code cannot be used together.</translation>
    </message>
    <message>
        <source>--join-code には --lobby でロビーを指定してください。</source>
        <translation>--join-code needs a lobby given with --lobby.</translation>
    </message>
    <message>
        <source>ホストのネット対戦を観戦します (--code にはホストの観戦コード、ポートの既定は %1)</source>
        <translation>watch the host&apos;s net match (--code gives the watch code the host shows; port %1 unless given)</translation>
    </message>
    <message>
        <source>--watch には --code でホストの観戦コードを指定してください。</source>
        <translation>--watch needs the host&apos;s watch code, with --code.</translation>
    </message>
    <message>
        <source>--lobby: アドレス[:ポート] (IPv4 のアドレスか名前) で指定してください: %1</source>
        <translation>--lobby: give ADDRESS[:PORT] (an IPv4 address or a name): %1</translation>
    </message>
    <message>
        <source>観戦コード</source>
        <translation>WATCHCODE</translation>
    </message>
    <message>
        <source>ロビーを通して、観戦コードだけでホストの対戦を観戦します</source>
        <translation>watch the host&apos;s net match through the lobby with the watch code alone</translation>
    </message>
    <message>
        <source>--watch と --watch-code は一緒に使えません。</source>
        <translation>--watch cannot go with --watch-code.</translation>
    </message>
    <message>
        <source>%1 は --host や --join と一緒に使えません。</source>
        <translation>%1 cannot go with --host or --join.</translation>
    </message>
    <message>
        <source>--watch-code と --code は一緒に使えません (観戦コードは --watch-code に続けます)。</source>
        <translation>--watch-code cannot go with --code (the watch code follows --watch-code).</translation>
    </message>
    <message>
        <source>観戦には --tick-ms も --net-cpu も使えません。</source>
        <translation>--tick-ms and --net-cpu cannot be used for watching.</translation>
    </message>
    <message>
        <source>--watch には --lobby は使えません (ロビーを通すときは --watch-code で観戦します)。</source>
        <translation>--watch cannot go with --lobby (to watch through a lobby, use --watch-code).</translation>
    </message>
    <message>
        <source>--watch-code には --lobby でロビーを指定してください。</source>
        <translation>--watch-code needs a lobby given with --lobby.</translation>
    </message>
    <message>
        <source>使い方: vozerore2 [ファイル]
        vozerore2 --host [ポート] [--code コード] [--lobby アドレス[:ポート]] [--net-cpu 強さ] [--tick-ms ミリ秒]
        vozerore2 --join ホスト[:ポート] --code コード [--net-cpu 強さ]
        vozerore2 --join-code コード --lobby アドレス[:ポート] [--net-cpu 強さ]
        vozerore2 --watch ホスト[:ポート] --code 観戦コード
        vozerore2 --watch-code 観戦コード --lobby アドレス[:ポート]

1人でも2人でも遊べる落ち物パズルゲームです。ファイルを指定すると、そのリプレイを見ます。

</source>
        <translation>Usage: vozerore2 [FILE]
       vozerore2 --host [PORT] [--code CODE] [--lobby ADDRESS[:PORT]] [--net-cpu LEVEL] [--tick-ms MS]
       vozerore2 --join HOST[:PORT] --code CODE [--net-cpu LEVEL]
       vozerore2 --join-code CODE --lobby ADDRESS[:PORT] [--net-cpu LEVEL]
       vozerore2 --watch HOST[:PORT] --code WATCHCODE
       vozerore2 --watch-code WATCHCODE --lobby ADDRESS[:PORT]

A falling-pair puzzle game for one or two players. Given a FILE, the game watches that replay.

</translation>
    </message>
</context>
<context>
    <name>ComputerWatch</name>
    <message>
        <source>観戦 (%1 対 %2)</source>
        <translation>Watching the computer (%1 vs %2)</translation>
    </message>
    <message>
        <source>観戦の対戦を作れませんでした。</source>
        <translation>The computer&apos;s match could not be made.</translation>
    </message>
    <message>
        <source>デモ (%1 対 %2)</source>
        <translation>Demo (%1 vs %2)</translation>
    </message>
    <message>
        <source> - デモ (準備中…)</source>
        <translation> - Demo (preparing…)</translation>
    </message>
    <message>
        <source> - 観戦 (準備中… Esc で中止)</source>
        <translation> - Watching the computer (preparing… Esc stops)</translation>
    </message>
</context>
<context>
    <name>CoreTexts</name>
    <message>
        <source>はじめからやり直しますか？</source>
        <translation>Start again from the beginning?</translation>
    </message>
    <message>
        <source>ゲームの途中です。やり直しますか？</source>
        <translation>A game is in progress. Start again?</translation>
    </message>
    <message>
        <source>ファイルが見つかりません</source>
        <translation>File not found</translation>
    </message>
    <message>
        <source>サウンドデバイスが使えないため、効果音とBGMなしで遊びます。</source>
        <translation>No sound device can be used: playing without sound effects and music.</translation>
    </message>
    <message>
        <source>General MIDI のサウンドフォントが見つからないため、BGMを鳴らせません。</source>
        <translation>No General MIDI soundfont was found, so the music cannot play.</translation>
    </message>
    <message>
        <source>Debian では timgm6mb-soundfont か fluid-soundfont-gm のパッケージを入れてください。</source>
        <translation>On Debian, install the package timgm6mb-soundfont or fluid-soundfont-gm.</translation>
    </message>
    <message>
        <source>MIDIファイルではありません</source>
        <translation>Not a MIDI file</translation>
    </message>
    <message>
        <source>MIDIファイルが壊れています</source>
        <translation>The MIDI file is damaged</translation>
    </message>
    <message>
        <source>ファイルを読めません</source>
        <translation>The file cannot be read</translation>
    </message>
    <message>
        <source>BGMを再生できません</source>
        <translation>The music cannot be played</translation>
    </message>
    <message>
        <source>1Pデフォルト</source>
        <translation>1P default</translation>
    </message>
    <message>
        <source>2Pデフォルト</source>
        <translation>2P default</translation>
    </message>
    <message>
        <source>ノート用</source>
        <translation>Laptop</translation>
    </message>
</context>
<context>
    <name>DialogLook</name>
    <message>
        <source>よわい</source>
        <translation>weak</translation>
    </message>
    <message>
        <source>ふつう</source>
        <translation>normal</translation>
    </message>
    <message>
        <source>つよい</source>
        <translation>strong</translation>
    </message>
    <message>
        <source>さいきょう</source>
        <translation>strongest</translation>
    </message>
</context>
<context>
    <name>HelpWindow</name>
    <message>
        <source>目次</source>
        <translation>Contents</translation>
    </message>
    <message>
        <source>ゲームの遊び方</source>
        <translation>How to play</translation>
    </message>
    <message>
        <source>消し方と得点</source>
        <translation>Erasing and scoring</translation>
    </message>
    <message>
        <source>対戦とおじゃまキャラ</source>
        <translation>Matches and nuisances</translation>
    </message>
    <message>
        <source>おもりとレベル</source>
        <translation>Weights and levels</translation>
    </message>
    <message>
        <source>メニュー</source>
        <translation>Menus</translation>
    </message>
    <message>
        <source>ルール設定</source>
        <translation>Rules settings</translation>
    </message>
    <message>
        <source>操作設定</source>
        <translation>Controls</translation>
    </message>
    <message>
        <source>Vozerore! 2 ヘルプ</source>
        <translation>Vozerore! 2 Help</translation>
    </message>
</context>
<context>
    <name>NetPlay</name>
    <message>
        <source>対戦コードがちがいます。</source>
        <translation>The match code is wrong.</translation>
    </message>
    <message>
        <source>ゲームのバージョンがちがいます。同じバージョンどうしで対戦してください。</source>
        <translation>The game versions differ. Play against the same version of the game.</translation>
    </message>
    <message>
        <source>ホストはほかの人と対戦中です。</source>
        <translation>The host is playing someone else.</translation>
    </message>
    <message>
        <source>ルール: %1%2 攻撃 %3/%4 おもり %5/%6 速さ %7/%8</source>
        <translation>Rules: %1%2 attack %3/%4 weights %5/%6 speed %7/%8</translation>
    </message>
    <message>
        <source>オリジナル</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>ぽよぽよ</source>
        <translation>Poyopoyo</translation>
    </message>
    <message>
        <source> 相殺あり</source>
        <translation> with offsetting</translation>
    </message>
    <message>
        <source>ポートは 1 から 65535 までの数で指定してください: %1</source>
        <translation>Give the port as a number from 1 to 65535: %1</translation>
    </message>
    <message>
        <source>ホストの名前かアドレスが正しくありません: %1</source>
        <translation>The host name or address is not valid: %1</translation>
    </message>
    <message>
        <source>対戦コードは 1 から 32 文字の英数字で指定してください。</source>
        <translation>Give the match code as 1 to 32 letters and digits.</translation>
    </message>
    <message>
        <source>ネット対戦を始められません: %1</source>
        <translation>The net match cannot begin: %1</translation>
    </message>
    <message>
        <source>二人のゲームが %1 ティック目で食い違いました。対戦を中止します。</source>
        <translation>The two games went apart at tick %1. The match is stopped.</translation>
    </message>
    <message>
        <source>相手との接続が切れました。</source>
        <translation>The connection to the other player was lost.</translation>
    </message>
    <message>
        <source>相手が切断しました。</source>
        <translation>The other player disconnected.</translation>
    </message>
    <message>
        <source>リプレイは保存しました。</source>
        <translation> The replay has been saved.</translation>
    </message>
    <message>
        <source>%1:%2 から応答がありません。アドレスとポート、ホストが待っているかを確かめてください。</source>
        <translation>No answer from %1:%2. Check the address and the port, and that the host is waiting.</translation>
    </message>
    <message>
        <source>対戦コードのまちがいが続いたので、しばらく参加できません。</source>
        <translation>Too many wrong match codes: you cannot join for a while.</translation>
    </message>
    <message>
        <source>IPv6 のアドレスには対応していません。IPv4 のアドレスかホスト名を指定してください: %1</source>
        <translation>IPv6 is not supported. Give an IPv4 address or a host name: %1</translation>
    </message>
    <message>
        <source>F2 で対戦を始めます。</source>
        <translation>Press F2 to start the match.</translation>
    </message>
    <message>
        <source>ホストの開始を待っています。</source>
        <translation>Waiting for the host to start.</translation>
    </message>
    <message>
        <source>参加を断られました: %1</source>
        <translation>Joining was refused: %1</translation>
    </message>
    <message>
        <source>参加を断りました: %1</source>
        <translation>A guest was refused: %1</translation>
    </message>
    <message>
        <source>接続が切れました。対戦は勝敗なしで終わりです。</source>
        <translation>The connection was lost. The match ends without a winner.</translation>
    </message>
    <message>
        <source>相手から壊れたデータが続いたので切断しました。</source>
        <translation>The other side kept sending broken data, so the connection was closed.</translation>
    </message>
    <message>
        <source>F2 で次の対戦を始めます。</source>
        <translation>Press F2 to start the next match.</translation>
    </message>
    <message>
        <source>ネット対戦</source>
        <translation>Net match</translation>
    </message>
    <message>
        <source>接続中…</source>
        <translation>Connecting…</translation>
    </message>
    <message>
        <source>接続中 %1 ms</source>
        <translation>Connected %1 ms</translation>
    </message>
    <message>
        <source> — %1が一時停止しました</source>
        <translation> — %1 paused</translation>
    </message>
    <message>
        <source>ホスト</source>
        <translation>host</translation>
    </message>
    <message>
        <source>ゲスト</source>
        <translation>guest</translation>
    </message>
    <message>
        <source> - ネット対戦 </source>
        <translation> - net match </translation>
    </message>
    <message>
        <source>あなたは左の盤です。</source>
        <translation>You play the left board.</translation>
    </message>
    <message>
        <source>あなたは右の盤です。</source>
        <translation>You play the right board.</translation>
    </message>
    <message>
        <source>接続待ち — 相手に伝えること: アドレス %1, ポート %2, 対戦コード %3</source>
        <translation>Waiting — tell your friend: address %1, port %2, match code %3</translation>
    </message>
    <message>
        <source>ロビー %1 から返事がありません。</source>
        <translation>No answer from the lobby %1.</translation>
    </message>
    <message>
        <source>ロビーにこの対戦コードのホストがいません。</source>
        <translation>Nobody hosts a match with this code at the lobby.</translation>
    </message>
    <message>
        <source> 外から %1</source>
        <translation> from outside %1</translation>
    </message>
    <message>
        <source>ロビーで対戦コードのホストを探しています…</source>
        <translation>Looking for the host of the match code at the lobby…</translation>
    </message>
    <message>
        <source>同じネットワーク</source>
        <translation>local network</translation>
    </message>
    <message>
        <source>直接</source>
        <translation>direct</translation>
    </message>
    <message>
        <source>ルーターのポート経由</source>
        <translation>through the router&apos;s port</translation>
    </message>
    <message>
        <source>ロビーの紹介で直接</source>
        <translation>direct, met through the lobby</translation>
    </message>
    <message>
        <source>ロビーの中継</source>
        <translation>relayed by the lobby</translation>
    </message>
    <message>
        <source>観戦を始められません: %1</source>
        <translation>Cannot start watching: %1</translation>
    </message>
    <message>
        <source>ロビーにこの観戦コードのホストがいません。</source>
        <translation>Nobody hosts a match with this watch code at the lobby.</translation>
    </message>
    <message>
        <source>ロビーの中継がふさがっています。少し待ってからやり直してください。</source>
        <translation>The lobby&apos;s relay for this host is in use. Please wait a moment and try again.</translation>
    </message>
    <message>
        <source>ロビーが混み合っています。少し待ってからやり直してください。</source>
        <translation>The lobby is busy. Please wait a moment and try again.</translation>
    </message>
    <message>
        <source>ホストまでの道を開けませんでした。ロビーの中継も応答しません。</source>
        <translation>No way to the host could be opened, and the lobby&apos;s relay does not answer.</translation>
    </message>
</context>
<context>
    <name>NetRouteChoice</name>
    <message>
        <source>%1 (%2) 参加を待っています</source>
        <translation>%1 (%2) waiting for a player</translation>
    </message>
    <message>
        <source>%1 (%2) 対戦中</source>
        <translation>%1 (%2) playing</translation>
    </message>
    <message>
        <source>ロビーは IPv4 アドレスか名前[:ポート] で指定してください: %1</source>
        <translation>Give the lobby as an IPv4 address or a name [:port]: %1</translation>
    </message>
</context>
<context>
    <name>NetWatch</name>
    <message>
        <source>観戦コード %1</source>
        <translation>Watch code %1</translation>
    </message>
    <message>
        <source> — %1 人が観戦中</source>
        <translation> — %1 watching</translation>
    </message>
    <message>
        <source>観戦を始められません: %1</source>
        <translation>Cannot start watching: %1</translation>
    </message>
    <message>
        <source>観戦できる人数がいっぱいです。</source>
        <translation>The match has as many watchers as it takes.</translation>
    </message>
    <message>
        <source>観戦を断られました。観戦コードとゲームのバージョンを確かめてください。</source>
        <translation>The host refused. Check the watch code and that both run the same version of the game.</translation>
    </message>
    <message>
        <source>%1:%2 から応答がありません。アドレスとポート、ホストが待っているかを確かめてください。</source>
        <translation>No answer from %1:%2. Check the address and the port, and that the host is waiting.</translation>
    </message>
    <message>
        <source>ホストとの接続が切れました。観戦を終わります。</source>
        <translation>The connection to the host was lost. Watching ends.</translation>
    </message>
    <message>
        <source>ホストから正しくないデータが届いたので、観戦を終わります。</source>
        <translation>The host sent data that does not fit. Watching ends.</translation>
    </message>
    <message>
        <source>観戦</source>
        <translation>Watching</translation>
    </message>
    <message>
        <source> - 観戦</source>
        <translation> - watching</translation>
    </message>
    <message>
        <source> — ロビーで観戦コードのホストを探しています…</source>
        <translation> — looking for the host of the watch code at the lobby…</translation>
    </message>
</context>
<context>
    <name>ProgramEntry</name>
    <message>
        <source>予期しないエラーが起きたため、ゲームを終了します。</source>
        <translation>An unexpected error occurred, so the game will close.</translation>
    </message>
    <message>
        <source>ファイルのパスが長すぎて、動いているゲームに渡せません（%1 バイトまで）。</source>
        <translation>Its path is too long to be handed to the running game (at most %1 bytes).</translation>
    </message>
    <message>
        <source>ファイルのパスに制御文字があるので、動いているゲームに渡せません。</source>
        <translation>Its path holds a control character, so it cannot be handed to the running game.</translation>
    </message>
    <message>
        <source>ファイルのパスが UTF-8 ではないので、ゲームでは開けません。</source>
        <translation>Its path is not UTF-8, so the game cannot open it.</translation>
    </message>
    <message>
        <source>リプレイ「%1」を開けません。
%2</source>
        <translation>The replay &quot;%1&quot; cannot be opened.
%2</translation>
    </message>
</context>
<context>
    <name>QtSettingsFile</name>
    <message>
        <source>読み取り専用の場所です。</source>
        <translation>The place is read-only.</translation>
    </message>
    <message>
        <source>ファイルが書き込み禁止になっています。</source>
        <translation>The file is write-protected.</translation>
    </message>
    <message>
        <source>フォルダーに書き込む許可がありません。</source>
        <translation>There is no permission to write to the folder.</translation>
    </message>
    <message>
        <source>フォルダーがありません。</source>
        <translation>The folder does not exist.</translation>
    </message>
    <message>
        <source>リンク先のフォルダーがありません（壊れたシンボリックリンクです）。</source>
        <translation>The folder the link points to does not exist (a broken symbolic link).</translation>
    </message>
    <message>
        <source>ディスクの空きが足りません。</source>
        <translation>There is not enough free disk space.</translation>
    </message>
    <message>
        <source>書き込めませんでした（%1）。</source>
        <translation>It could not be written (%1).</translation>
    </message>
    <message>
        <source>ファイルの場所にフォルダーか特殊なファイルがあります。</source>
        <translation>A folder or a special file stands where the file should be.</translation>
    </message>
    <message>
        <source>フォルダー「%1」を作れません。</source>
        <translation>The folder &quot;%1&quot; cannot be made.</translation>
    </message>
</context>
<context>
    <name>ReplayKeeper</name>
    <message>
        <source>
ゲームはこのまま続けられます。</source>
        <translation>
The game can go on as it is.</translation>
    </message>
</context>
<context>
    <name>ReplayLibrary</name>
    <message>
        <source>ファイルがありません。</source>
        <translation>The file does not exist.</translation>
    </message>
    <message>
        <source>ファイルを読む許可がありません。</source>
        <translation>There is no permission to read the file.</translation>
    </message>
    <message>
        <source>開けませんでした（%1）。</source>
        <translation>It could not be opened (%1).</translation>
    </message>
    <message>
        <source>フォルダーです。</source>
        <translation>It is a folder.</translation>
    </message>
    <message>
        <source>普通のファイルではありません。</source>
        <translation>It is not a regular file.</translation>
    </message>
    <message>
        <source>大きすぎます（リプレイは 1 MB までです）。</source>
        <translation>It is too large (a replay is at most 1 MB).</translation>
    </message>
    <message>
        <source>読み取り専用の場所です</source>
        <translation>the place is read-only</translation>
    </message>
    <message>
        <source>書き込む許可がありません</source>
        <translation>there is no permission to write</translation>
    </message>
    <message>
        <source>ディスクの空きが足りません</source>
        <translation>there is not enough free disk space</translation>
    </message>
    <message>
        <source>リプレイを保存できません。</source>
        <translation>The replay cannot be saved. </translation>
    </message>
    <message>
        <source>「%1」を調べられません（%2）。</source>
        <translation>&quot;%1&quot; cannot be examined (%2).</translation>
    </message>
    <message>
        <source>「%1」は行き先のないシンボリックリンクです（リンク先「%2」がありません）。</source>
        <translation>&quot;%1&quot; is a broken symbolic link (its target &quot;%2&quot; does not exist).</translation>
    </message>
    <message>
        <source>「%1」はフォルダーでないもの（「%2」）へのシンボリックリンクです。</source>
        <translation>&quot;%1&quot; is a symbolic link to something that is not a folder (&quot;%2&quot;).</translation>
    </message>
    <message>
        <source>「%1」はファイルです。</source>
        <translation>&quot;%1&quot; is a file.</translation>
    </message>
    <message>
        <source>「%1」はフォルダーでも普通のファイルでもありません。</source>
        <translation>&quot;%1&quot; is neither a folder nor a regular file.</translation>
    </message>
    <message>
        <source>フォルダー「%1」を作れません。%2</source>
        <translation>The folder &quot;%1&quot; cannot be made. %2</translation>
    </message>
    <message>
        <source>フォルダー「%1」を作れません（%2）。</source>
        <translation>The folder &quot;%1&quot; cannot be made (%2).</translation>
    </message>
    <message>
        <source>フォルダー「%1」に書き込めません（%2）。</source>
        <translation>The folder &quot;%1&quot; cannot be written to (%2).</translation>
    </message>
    <message>
        <source>フォルダー「%1」に同じ日時のリプレイが多すぎます。</source>
        <translation>The folder &quot;%1&quot; holds too many replays of the same date and time.</translation>
    </message>
    <message>
        <source>「%1」はリプレイのフォルダー「%2」のリプレイではありません。</source>
        <translation>&quot;%1&quot; is not a replay in the replay folder &quot;%2&quot;.</translation>
    </message>
    <message>
        <source>「%1」という名前のファイルがもうあるので、リプレイ「%2」の印を変えられません。</source>
        <translation>A file named &quot;%1&quot; already exists, so the mark of the replay &quot;%2&quot; cannot be changed.</translation>
    </message>
    <message>
        <source>リプレイ「%1」の印を変えられません（%2）。</source>
        <translation>The mark of the replay &quot;%1&quot; cannot be changed (%2).</translation>
    </message>
    <message>
        <source>「%1」はリプレイのフォルダー「%2」のリプレイではないので、削除しません。</source>
        <translation>&quot;%1&quot; is not a replay in the replay folder &quot;%2&quot;, so it is not deleted.</translation>
    </message>
    <message>
        <source>リプレイ「%1」はもうありません。</source>
        <translation>The replay &quot;%1&quot; no longer exists.</translation>
    </message>
    <message>
        <source>「%1」はフォルダーなので、削除しません。</source>
        <translation>&quot;%1&quot; is a folder, so it is not deleted.</translation>
    </message>
    <message>
        <source>リプレイ「%1」を削除できません（%2）。</source>
        <translation>The replay &quot;%1&quot; cannot be deleted (%2).</translation>
    </message>
    <message>
        <source>リプレイ「%1」を開けません。%2</source>
        <translation>The replay &quot;%1&quot; cannot be opened. %2</translation>
    </message>
    <message>
        <source>読み込めませんでした（%1）。</source>
        <translation>It could not be read (%1).</translation>
    </message>
</context>
<context>
    <name>ReplayWatch</name>
    <message>
        <source>リプレイを再生できません。
%1
%2
（%3）</source>
        <translation>The replay cannot be played.
%1
%2
(%3)</translation>
    </message>
    <message>
        <source>別のリプレイを確かめているところです。</source>
        <translation>Another replay is being checked.</translation>
    </message>
    <message>
        <source>リプレイのファイルではありません。</source>
        <translation>The file is not a replay.</translation>
    </message>
    <message>
        <source>新しい版のゲームで作られたリプレイです。</source>
        <translation>The replay was made by a newer version of the game.</translation>
    </message>
    <message>
        <source>リプレイのファイルが途中で切れています。</source>
        <translation>The replay file is cut short.</translation>
    </message>
    <message>
        <source>リプレイのファイルが壊れています。</source>
        <translation>The replay file is damaged.</translation>
    </message>
    <message>
        <source> - リプレイ</source>
        <translation> - Replay</translation>
    </message>
</context>
<context>
    <name>SaveFailureMessage</name>
    <message>
        <source>設定を保存できませんでした。
今回変えたオプション、ハイスコア、ジョイスティックの設定は失われます。</source>
        <translation>The settings could not be saved.
The options, high scores and joystick settings changed this time are lost.</translation>
    </message>
    <message>
        <source>キー設定を保存できませんでした。
選んだキーはゲームを終えるまで使えますが、次に起動したときは元に戻ります。</source>
        <translation>The key settings could not be saved.
The keys chosen work until the game ends, but the next start has the old ones again.</translation>
    </message>
    <message>
        <source>

保存先: %1
理由: %2</source>
        <translation>

File: %1
Reason: %2</translation>
    </message>
</context>
<context>
    <name>TfrmComputerMatch</name>
    <message>
        <source>観戦</source>
        <translation>Watch the computer</translation>
    </message>
    <message>
        <source>コンピュータの強さ</source>
        <translation>Computer strength</translation>
    </message>
    <message>
        <source>1P (左)(&amp;L):</source>
        <translation>&amp;Left board (1P):</translation>
    </message>
    <message>
        <source>2P (右)(&amp;R):</source>
        <translation>&amp;Right board (2P):</translation>
    </message>
    <message>
        <source>速さ</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TfrmHandicap</name>
    <message>
        <source>出現しない</source>
        <translation>Never</translation>
    </message>
    <message>
        <source>あまり出ない</source>
        <translation>Rarely</translation>
    </message>
    <message>
        <source>ふつう</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>よく出る</source>
        <translation>Often</translation>
    </message>
    <message>
        <source>なし</source>
        <translation>None</translation>
    </message>
    <message>
        <source>とても少ない</source>
        <translation>Very few</translation>
    </message>
    <message>
        <source>少ない</source>
        <translation>Few</translation>
    </message>
    <message>
        <source>多い</source>
        <translation>Many</translation>
    </message>
    <message>
        <source>とても多い</source>
        <translation>Very many</translation>
    </message>
    <message>
        <source>ルール設定</source>
        <translation>Rules Settings</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>ヘルプ</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>共通・1人用</source>
        <translation>Common / 1 Player</translation>
    </message>
    <message>
        <source>2人用</source>
        <translation>2 Players</translation>
    </message>
    <message>
        <source>モード（共通）</source>
        <translation>Mode (common)</translation>
    </message>
    <message>
        <source>オリジナル(&amp;O)</source>
        <translation>&amp;Original</translation>
    </message>
    <message>
        <source>ぽよぽよ(&amp;P)</source>
        <translation>&amp;Poyopoyo</translation>
    </message>
    <message>
        <source>開始レベル(1人用)</source>
        <translation>Start level (1P)</translation>
    </message>
    <message>
        <source>レベル 1</source>
        <translation>Level 1</translation>
    </message>
    <message>
        <source>レベル 11</source>
        <translation>Level 11</translation>
    </message>
    <message>
        <source>レベル 21</source>
        <translation>Level 21</translation>
    </message>
    <message>
        <source>アイテム出現数(1人用）</source>
        <translation>Items (1 Player)</translation>
    </message>
    <message>
        <source>落下速度</source>
        <translation>Falling speed</translation>
    </message>
    <message>
        <source>Slow</source>
        <translation>Slow</translation>
    </message>
    <message>
        <source>Fast</source>
        <translation>Fast</translation>
    </message>
    <message>
        <source>アイテム出現数</source>
        <translation>Items</translation>
    </message>
    <message>
        <source>おじゃまキャラの相殺</source>
        <translation>Offset nuisances</translation>
    </message>
    <message>
        <source>攻撃の強さ</source>
        <translation>Attack strength</translation>
    </message>
    <message>
        <source>相手に送るおじゃまキャラの多さを設定します。</source>
        <translation>How many nuisances are sent to the opponent.</translation>
    </message>
</context>
<context>
    <name>TfrmHighScore</name>
    <message>
        <source>オリジナル</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>ぽよぽよ</source>
        <translation>Poyopoyo</translation>
    </message>
    <message>
        <source>ハイスコア(1Player)</source>
        <translation>High Scores (1 Player)</translation>
    </message>
</context>
<context>
    <name>TfrmKeyCustom</name>
    <message>
        <source>左移動</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>右移動</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>落下</source>
        <translation>Drop</translation>
    </message>
    <message>
        <source>左回転</source>
        <translation>Turn left</translation>
    </message>
    <message>
        <source>右回転</source>
        <translation>Turn right</translation>
    </message>
    <message>
        <source>クイックターン</source>
        <translation>Quick turn</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>None</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Button %1</source>
        <translation>Button %1</translation>
    </message>
    <message>
        <source>キーカスタマイズ</source>
        <translation>Customise Keys</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>ヘルプ</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>キーボード</source>
        <translation>Keyboard</translation>
    </message>
    <message>
        <source>ジョイスティック</source>
        <translation>Joystick</translation>
    </message>
    <message>
        <source>ゲームで使用するキーを自由に設定できます。1人用の時は左右どちらでも操作が可能です。</source>
        <translation>Choose the keys for the game. In a one-player game both sets of keys work.</translation>
    </message>
    <message>
        <source>１プレーヤー（左）</source>
        <translation>Player 1 (left)</translation>
    </message>
    <message>
        <source>２プレーヤー（右）</source>
        <translation>Player 2 (right)</translation>
    </message>
    <message>
        <source>テンプレート</source>
        <translation>Preset</translation>
    </message>
    <message>
        <source>デバイス1を使用する</source>
        <translation>Use device 1</translation>
    </message>
    <message>
        <source>デバイス2を使用する</source>
        <translation>Use device 2</translation>
    </message>
    <message>
        <source>ボタン5以降を利用する</source>
        <translation>Use buttons 5 and up</translation>
    </message>
    <message>
        <source>認識失敗</source>
        <translation>Not recognised</translation>
    </message>
    <message>
        <source>ジョイスティックが接続されていません。</source>
        <translation>No joystick is connected.</translation>
    </message>
</context>
<context>
    <name>TfrmMain</name>
    <message>
        <source>ゲーム(&amp;G)</source>
        <translation>&amp;Game</translation>
    </message>
    <message>
        <source>スタート(&amp;S)</source>
        <translation>&amp;Start</translation>
    </message>
    <message>
        <source>一時停止(&amp;P)</source>
        <translation>&amp;Pause</translation>
    </message>
    <message>
        <source>ハイスコア(&amp;H)...</source>
        <translation>&amp;High Scores...</translation>
    </message>
    <message>
        <source>リプレイ(&amp;R)...</source>
        <translation>&amp;Replays...</translation>
    </message>
    <message>
        <source>&amp;1Player</source>
        <translation>&amp;1 Player</translation>
    </message>
    <message>
        <source>&amp;2Players</source>
        <translation>&amp;2 Players</translation>
    </message>
    <message>
        <source>終了(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>オプション(&amp;O)</source>
        <translation>&amp;Options</translation>
    </message>
    <message>
        <source>設定(&amp;H)...</source>
        <translation>Rules &amp;Settings...</translation>
    </message>
    <message>
        <source>操作設定(&amp;K)...</source>
        <translation>&amp;Keys...</translation>
    </message>
    <message>
        <source>対戦相手(&amp;V)</source>
        <translation>&amp;Opponent</translation>
    </message>
    <message>
        <source>人間(&amp;H)</source>
        <translation>&amp;Human</translation>
    </message>
    <message>
        <source>コンピュータ: よわい(&amp;1)</source>
        <translation>Computer: &amp;weak</translation>
    </message>
    <message>
        <source>コンピュータ: ふつう(&amp;2)</source>
        <translation>Computer: &amp;normal</translation>
    </message>
    <message>
        <source>コンピュータ: つよい(&amp;3)</source>
        <translation>Computer: &amp;strong</translation>
    </message>
    <message>
        <source>コンピュータ: さいきょう(&amp;4)</source>
        <translation>Computer: s&amp;trongest</translation>
    </message>
    <message>
        <source>&amp;BGM</source>
        <translation>&amp;Music</translation>
    </message>
    <message>
        <source>BGMなし(&amp;N)</source>
        <translation>&amp;No music</translation>
    </message>
    <message>
        <source>オリジナル(&amp;O)</source>
        <translation>&amp;Original</translation>
    </message>
    <message>
        <source>バトル(&amp;B)</source>
        <translation>&amp;Battle</translation>
    </message>
    <message>
        <source>効果音あり(&amp;W)</source>
        <translation>Sound &amp;effects</translation>
    </message>
    <message>
        <source>表示倍率(&amp;Z)</source>
        <translation>&amp;Zoom</translation>
    </message>
    <message>
        <source>等倍(&amp;1)</source>
        <translation>×&amp;1</translation>
    </message>
    <message>
        <source>2倍(&amp;2)</source>
        <translation>×&amp;2</translation>
    </message>
    <message>
        <source>3倍(&amp;3)</source>
        <translation>×&amp;3</translation>
    </message>
    <message>
        <source>ヘルプ(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>ヘルプ目次(&amp;C)</source>
        <translation>&amp;Contents</translation>
    </message>
    <message>
        <source>バージョン情報(&amp;A)...</source>
        <translation>&amp;About...</translation>
    </message>
    <message>
        <source> - vs コンピュータ (%1)</source>
        <translation> - vs computer (%1)</translation>
    </message>
    <message>
        <source>リプレイを見ているところなので、「%1」は開けません。
いまのリプレイを止めて (Esc) から開いてください。</source>
        <translation>A replay is being watched, so “%1” cannot be opened.
Stop this replay (Esc), then open it.</translation>
    </message>
    <message>
        <source>ほかのウィンドウが開いているので、「%1」は開けません。
そのウィンドウを閉じてから開いてください。</source>
        <translation>Another window is open, so “%1” cannot be opened.
Close that window, then open it.</translation>
    </message>
    <message>
        <source>ゲームの途中なので、「%1」は開けません。
一時停止 (F9) するか、ゲームが終わってから開いてください。</source>
        <translation>A match is being played, so “%1” cannot be opened.
Pause it (F9) or wait until it is over, then open it.</translation>
    </message>
    <message>
        <source>Level
%1</source>
        <translation>Level
%1</translation>
    </message>
    <message>
        <source>Score
%1</source>
        <translation>Score
%1</translation>
    </message>
    <message>
        <source>%1 匹</source>
        <translation>%1 caught</translation>
    </message>
    <message>
        <source>%1 れんさ</source>
        <translation>%1 chain</translation>
    </message>
    <message>
        <source>オリジナル
 ルール</source>
        <translation>Original
 rules</translation>
    </message>
    <message>
        <source>ぽよぽよ
 ルール</source>
        <translation>Poyopoyo
 rules</translation>
    </message>
    <message>
        <source>ネット対戦(&amp;N)...</source>
        <translation>&amp;Net match...</translation>
    </message>
    <message>
        <source>切断(&amp;D)</source>
        <translation>&amp;Disconnect</translation>
    </message>
    <message>
        <source>観戦(&amp;W)...</source>
        <translation>&amp;Watch the computer...</translation>
    </message>
    <message>
        <source>言語 / Language(&amp;L)</source>
        <translation>言語 / &amp;Language</translation>
    </message>
    <message>
        <source>日本語(&amp;J)</source>
        <translation>日本語 / &amp;Japanese</translation>
    </message>
    <message>
        <source>English(&amp;E)</source>
        <translation>&amp;English</translation>
    </message>
    <message>
        <source>全画面(&amp;F)</source>
        <translation>&amp;Full screen</translation>
    </message>
    <message>
        <source>待機中にデモ(&amp;D)</source>
        <translation>&amp;Demo when idle</translation>
    </message>
</context>
<context>
    <name>TfrmNetMatch</name>
    <message>
        <source>ネット対戦</source>
        <translation>Net match</translation>
    </message>
    <message>
        <source>ホストになる(&amp;H)</source>
        <translation>Be the &amp;host</translation>
    </message>
    <message>
        <source>ポート:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>対戦コード: </source>
        <translation>Match code: </translation>
    </message>
    <message>
        <source>このマシンのアドレス: </source>
        <translation>This machine&apos;s addresses: </translation>
    </message>
    <message>
        <source>参加する(&amp;J)</source>
        <translation>&amp;Join</translation>
    </message>
    <message>
        <source>アドレス[:ポート]:</source>
        <translation>Address [:port]:</translation>
    </message>
    <message>
        <source>対戦コード:</source>
        <translation>Match code:</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>同じネットワークのゲーム:</source>
        <translation>Games on this network:</translation>
    </message>
    <message>
        <source>ロビー[:ポート]:</source>
        <translation>Lobby [:port]:</translation>
    </message>
    <message>
        <source>なし</source>
        <translation>none</translation>
    </message>
    <message>
        <source>観戦する(&amp;W)</source>
        <translation>&amp;Watch</translation>
    </message>
    <message>
        <source>観戦コード:</source>
        <translation>Watch code:</translation>
    </message>
</context>
<context>
    <name>TfrmReplay</name>
    <message>
        <source>日時</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>人数</source>
        <translation>Players</translation>
    </message>
    <message>
        <source>ルール</source>
        <translation>Rules</translation>
    </message>
    <message>
        <source>結果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>長さ</source>
        <translation>Length</translation>
    </message>
    <message>
        <source>1人</source>
        <translation>1</translation>
    </message>
    <message>
        <source>2人</source>
        <translation>2</translation>
    </message>
    <message>
        <source>中断</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>%1Pの勝ち</source>
        <translation>%1P won</translation>
    </message>
    <message>
        <source>引き分け</source>
        <translation>Draw</translation>
    </message>
    <message>
        <source>%1点 Lv%2</source>
        <translation>%1 pts Lv%2</translation>
    </message>
    <message>
        <source>中断 (%1)</source>
        <translation>Stopped (%1)</translation>
    </message>
    <message>
        <source>リプレイ</source>
        <translation>Replays</translation>
    </message>
    <message>
        <source>保存されたリプレイはありません。</source>
        <translation>No replays have been saved.</translation>
    </message>
    <message>
        <source>見る(&amp;W)</source>
        <translation>&amp;Watch</translation>
    </message>
    <message>
        <source>削除(&amp;D)</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>残す(&amp;K)</source>
        <translation>&amp;Keep</translation>
    </message>
    <message>
        <source>残すリプレイは、古くなってもゲームが削除しません。</source>
        <translation>A kept replay is never removed by the game, however old it gets.</translation>
    </message>
    <message>
        <source>ファイルを開く(&amp;O)...</source>
        <translation>&amp;Open File...</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>ぽよぽよ</source>
        <translation>Poyopoyo</translation>
    </message>
    <message>
        <source>オリジナル</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>残すリプレイ</source>
        <translation>Kept replay</translation>
    </message>
    <message>
        <source>残さない(&amp;K)</source>
        <translation>Don&apos;t &amp;keep</translation>
    </message>
    <message>
        <source>このリプレイを削除しますか？</source>
        <translation>Delete this replay?</translation>
    </message>
    <message>
        <source>リプレイを開く</source>
        <translation>Open Replay</translation>
    </message>
    <message>
        <source>リプレイ (*.vzreplay);;すべてのファイル (*)</source>
        <translation>Replays (*.vzreplay);;All files (*)</translation>
    </message>
    <message>
        <source>2人 (コンピュータ)</source>
        <translation>2 (computer)</translation>
    </message>
    <message>
        <source>2人 (コンピュータ: %1)</source>
        <translation>2 (computer: %1)</translation>
    </message>
    <message>
        <source>2人 (コンピュータ: %1 対 %2)</source>
        <translation>2 (computer: %1 vs %2)</translation>
    </message>
    <message>
        <source>2人 (ネット対戦: 自分は左)</source>
        <translation>2 (net match: you on the left)</translation>
    </message>
    <message>
        <source>2人 (ネット対戦: 自分は右)</source>
        <translation>2 (net match: you on the right)</translation>
    </message>
    <message>
        <source>自分の勝ち</source>
        <translation>You won</translation>
    </message>
    <message>
        <source>自分の負け</source>
        <translation>You lost</translation>
    </message>
</context>
</TS>
